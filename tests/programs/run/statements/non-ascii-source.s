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
# Assign(Ident(été,0),IntLiter(3))
	sub rsp, 8
	push 3
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(größe,0),BinaryOp(BinaryOp(Ident(été,0),IntLiter(10),Mul),IntLiter(1),Add))
	sub rsp, 8
	push 1
	push 10
	push [rsp + 24]
	pop rax
	imul eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(größe,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(été,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 16]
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
