.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str9:
	.asciz "fatal error: out of memory"
.L.errOverflow.str7:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str4:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str8:
	.asciz "fatal error: array index %d out of bounds"
.L.str2:
	.asciz "true"
.L.str3:
	.asciz "false"
.L.str0:
	.asciz "%d\n"
.L.str1:
	.asciz "%s\n"
.L.errNullPtr.str6:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str5:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(r,0),Call(Ident(none,0),List()))
	sub rsp, 8
	call velk_none
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(r,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(r,0),Call(Ident(three,0),List(IntLiter(1), IntLiter(2), IntLiter(3))))
	push 1
	push 2
	push 3
	pop rdx
	pop rsi
	pop rdi
	call velk_three
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(r,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(r,0),Call(Ident(six,0),List(IntLiter(1), IntLiter(2), IntLiter(3), IntLiter(4), IntLiter(5), IntLiter(6))))
	push 1
	push 2
	push 3
	push 4
	push 5
	push 6
	pop r9
	pop r8
	pop rcx
	pop rdx
	pop rsi
	pop rdi
	call velk_six
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(r,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(r,0),Call(Ident(eight,0),List(IntLiter(1), CharLiter(c), IntLiter(3), IntLiter(4), IntLiter(5), IntLiter(6), IntLiter(70), IntLiter(800))))
	push 1
	push 99
	and qword ptr [rsp], 255
	push 3
	push 4
	push 5
	push 6
	push 70
	push 800
	mov rdi, [rsp + 56]
	mov rsi, [rsp + 48]
	mov rdx, [rsp + 40]
	mov rcx, [rsp + 32]
	mov r8, [rsp + 24]
	mov r9, [rsp + 16]
	call velk_eight
	add rsp, 64
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(r,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(b,2),Call(Ident(flag,0),List()))
	sub rsp, 8
	call velk_flag
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# If(Ident(b,2),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp]
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L0
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))
	lea  rax, [rip + .L.str1]
	push rax
	lea  rax, [rip + .L.str2]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
	jmp .L1
.L0:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))
	lea  rax, [rip + .L.str1]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
.L1:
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
	lea  rdi, [rip + .L.errDivZero.str4]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str5]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.errNullPtr.str6]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str7]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str8]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str9]
	call printf@plt
	mov rdi, 255
	call exit@plt
velk_none:
	push rbp
	mov rbp, rsp
# Return(IntLiter(1))
	push 1
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_three:
	push rbp
	mov rbp, rsp
	push rdi
	push rsi
	push rdx
# Return(BinaryOp(BinaryOp(Ident(a,0),Ident(b,0),Sub),Ident(c,0),Add))
	push [rsp]
	push [rsp + 16]
	push [rsp + 32]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_six:
	push rbp
	mov rbp, rsp
	push rdi
	push rsi
	push rdx
	push rcx
	push r8
	push r9
# Return(BinaryOp(Ident(a,1),Ident(f,0),Sub))
	push [rsp]
	push [rsp + 48]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_eight:
	push rbp
	mov rbp, rsp
	push rdi
	push rsi
	push rdx
	push rcx
	push r8
	push r9
# Return(BinaryOp(BinaryOp(Ident(a8,0),Ident(a7,0),Add),Ident(a1,0),Add))
	push [rsp + 40]
	push [rsp + 80]
	push [rsp + 80]
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_flag:
	push rbp
	mov rbp, rsp
# Return(BoolLiter(true))
	push 1
	and qword ptr [rsp], 255
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
