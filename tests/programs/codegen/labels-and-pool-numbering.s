.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str6:
	.asciz "fatal error: out of memory"
.L.str0:
	.asciz "a"
.L.errOverflow.str4:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str1:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str5:
	.asciz "fatal error: array index %d out of bounds"
.L.str9:
	.asciz "in f"
.L.str8:
	.asciz "%s\n"
.L.str7:
	.asciz "%s"
.L.errNullPtr.str3:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str2:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(s,0),ArrayLiter(List(CharLiter(a))))
	sub rsp, 8
	lea  rax, [rip + .L.str0]
	push rax
	pop rax
	mov qword ptr [rsp], rax
# If(BoolLiter(true),List(),List())
	push 1
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L0
	add rsp, 0
	jmp .L1
.L0:
	add rsp, 0
.L1:
# Assign(Ident(x,0),Call(Ident(f,0),List()))
	sub rsp, 8
	call velk_f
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
velk_f:
	push rbp
	mov rbp, rsp
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(t), CharLiter(a), CharLiter(l), CharLiter( ), CharLiter(e), CharLiter(r), CharLiter(r), CharLiter(o), CharLiter(r), CharLiter(:), CharLiter( ), CharLiter(o), CharLiter(u), CharLiter(t), CharLiter( ), CharLiter(o), CharLiter(f), CharLiter( ), CharLiter(m), CharLiter(e), CharLiter(m), CharLiter(o), CharLiter(r), CharLiter(y)))))
	lea  rax, [rip + .L.str7]
	push rax
	lea  rax, [rip + .L.errOutOfMemory.str6]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(i), CharLiter(n), CharLiter( ), CharLiter(f)))))
	lea  rax, [rip + .L.str8]
	push rax
	lea  rax, [rip + .L.str9]
	push rax
	pop rsi
	pop rdi
	call _printf
# While(BoolLiter(false),List())
.L2:
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L3
	add rsp, 0
	jmp .L2
.L3:
# Return(IntLiter(0))
	push 0
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
