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
# Assign(Ident(a,0),Call(Ident(first,0),List(IntLiter(4))))
	sub rsp, 8
	push 4
	pop rdi
	call velk_first
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(b,0),Call(Ident(third,0),List(Ident(a,0))))
	sub rsp, 8
	push [rsp + 8]
	pop rdi
	call velk_third
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(a,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 16]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(b,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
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
velk_first:
	push rbp
	mov rbp, rsp
	push rdi
# Assign(Ident(second,1),BinaryOp(Ident(n,0),IntLiter(1),Add))
	sub rsp, 8
	push 1
	push [rsp + 16]
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(third,1),BinaryOp(Ident(second,1),IntLiter(2),Mul))
	sub rsp, 8
	push 2
	push [rsp + 16]
	pop rax
	imul eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Return(Ident(third,1))
	push [rsp]
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_second:
	push rbp
	mov rbp, rsp
	push rdi
# Return(BinaryOp(Ident(n,1),IntLiter(1),Sub))
	push 1
	push [rsp + 8]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_third:
	push rbp
	mov rbp, rsp
	push rdi
# Assign(Ident(r,0),Call(Ident(second,0),List(Ident(n,2))))
	sub rsp, 8
	push [rsp + 8]
	pop rdi
	call velk_second
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Return(Ident(r,0))
	push [rsp]
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
