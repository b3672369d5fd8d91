.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str9:
	.asciz "fatal error: out of memory"
.L.str4:
	.asciz ""
.L.errOverflow.str7:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str5:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str8:
	.asciz "fatal error: array index %d out of bounds"
.L.str1:
	.asciz "one"
.L.str0:
	.asciz "%s\n"
.L.str2:
	.asciz "%s"
.L.str3:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str6:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(o), CharLiter(n), CharLiter(e)))))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str1]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(t), CharLiter(a), CharLiter(l), CharLiter( ), CharLiter(e), CharLiter(r), CharLiter(r), CharLiter(o), CharLiter(r), CharLiter(:), CharLiter( ), CharLiter(n), CharLiter(u), CharLiter(l), CharLiter(l), CharLiter( ), CharLiter(p), CharLiter(a), CharLiter(i), CharLiter(r), CharLiter( ), CharLiter(d), CharLiter(e), CharLiter(r), CharLiter(e), CharLiter(f), CharLiter(e), CharLiter(r), CharLiter(e), CharLiter(n), CharLiter(c), CharLiter(e), CharLiter(d), CharLiter( ), CharLiter(o), CharLiter(r), CharLiter( ), CharLiter(f), CharLiter(r), CharLiter(e), CharLiter(e), CharLiter(d)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List())))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(p,0),NullLiter())
	sub rsp, 8
	push 0
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(x,0),ArrayElem(Ident(p,0),IntLiter(0)))
	sub rsp, 8
	push [rsp + 8]
	push 0
	pop rcx
	cmp ecx, 0
	jl .L.errOutOfBounds
	pop rax
	cmp rax, 0
	je .L.errNullPtr
	cmp dword ptr [rax], ecx
	jle .L.errOutOfBounds
	mov ecx, ecx
	mov rax, [rax + rcx * 8 + 4]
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
	lea  rdi, [rip + .L.errDivZero.str5]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str6]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.str3]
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
