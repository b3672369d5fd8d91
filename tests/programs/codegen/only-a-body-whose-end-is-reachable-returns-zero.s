.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str6:
	.asciz "fatal error: out of memory"
.L.errOverflow.str4:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str1:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str5:
	.asciz "fatal error: array index %d out of bounds"
.L.str0:
	.asciz "%d\n"
.L.errNullPtr.str3:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str2:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(a,0),Call(Ident(returns,0),List()))
	sub rsp, 8
	call velk_returns
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(b,0),Call(Ident(loops,0),List()))
	sub rsp, 8
	call velk_loops
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(c,0),Call(Ident(branchLoops,0),List()))
	sub rsp, 8
	call velk_branchLoops
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(a,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 24]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(b,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 16]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(c,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(d,0),Call(Ident(branchesLeave,0),List()))
	sub rsp, 8
	call velk_branchesLeave
	push rax
	pop rax
	mov qword ptr [rsp], rax
	xor rax, rax
	mov rsp, rbp
	pop rbp
	ret 
_exit:
	push rbp
	mov rbp, rsp
	and rsp, -16
	call exit@plt
	mov rsp, rbp
	pop rbp
	ret 
_printf:
	push rbp
	mov rbp, rsp
	and rsp, -16
	call printf@plt
	xor rdi, rdi
	call fflush@plt
	mov rsp, rbp
	pop rbp
	ret 
_printCharArray:
	push rbp
	mov rbp, rsp
	and rsp, -16
	cmp rsi, 0
	je .L.errNullPtr
	lea  rdx, [rsi + 4]
	mov esi, dword ptr [rsi]
	call printf@plt
	xor rdi, rdi
	call fflush@plt
	mov rsp, rbp
	pop rbp
	ret 
_malloc:
	push rbp
	mov rbp, rsp
	and rsp, -16
	call malloc@plt
	cmp rax, 0
	je .L.errOutOfMemory
	mov rsp, rbp
	pop rbp
	ret 
_free:
	push rbp
	mov rbp, rsp
	and rsp, -16
	cmp rdi, 0
	je .L.errNullPtr
	call free@plt
	mov rsp, rbp
	pop rbp
	ret 
_read:
	push rbp
	mov rbp, rsp
	and rsp, -16
	sub rsp, 8
	push rsi
	lea  rsi, qword ptr [rsp]
	call scanf@plt
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
.L.errDivZero:
	and rsp, -16
	lea  rdi, [rip + .L.errDivZero.str1]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str2]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.errNullPtr.str3]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str4]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str5]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str6]
	call printf@plt
	mov rdi, 255
	call exit@plt
velk_returns:
	push rbp
	mov rbp, rsp
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_exits:
	push rbp
	mov rbp, rsp
# Call(exit,List(IntLiter(2)))
	push 2
	pop rdi
	call _exit
velk_loops:
	push rbp
	mov rbp, rsp
# While(BoolLiter(false),List(Return(IntLiter(1))))
.L0:
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L1
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L0
.L1:
	xor rax, rax
	mov rsp, rbp
	pop rbp
	ret 
velk_branchLoops:
	push rbp
	mov rbp, rsp
# If(BoolLiter(true),List(Return(IntLiter(1))),List(While(BoolLiter(false),List(Return(IntLiter(1))))))
	push 1
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L2
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L3
.L2:
# While(BoolLiter(false),List(Return(IntLiter(1))))
.L4:
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L5
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L4
.L5:
	add rsp, 0
.L3:
	xor rax, rax
	mov rsp, rbp
	pop rbp
	ret 
velk_branchesLeave:
	push rbp
	mov rbp, rsp
# If(BoolLiter(false),List(Return(IntLiter(1))),List(Call(exit,List(IntLiter(3)))))
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L6
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L7
.L6:
# Call(exit,List(IntLiter(3)))
	push 3
	pop rdi
	call _exit
	add rsp, 0
.L7:
