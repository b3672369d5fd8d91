.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str10:
	.asciz "fatal error: out of memory"
.L.str3:
	.asciz "BB"
.L.str4:
	.asciz "Aa"
.L.errOverflow.str8:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str5:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str9:
	.asciz "fatal error: array index %d out of bounds"
.L.str2:
	.asciz "signed"
.L.str1:
	.asciz "chained"
.L.str0:
	.asciz "%s"
.L.errNullPtr.str7:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str6:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(c), CharLiter(h), CharLiter(a), CharLiter(i), CharLiter(n), CharLiter(e), CharLiter(d)))))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str1]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(s), CharLiter(i), CharLiter(g), CharLiter(n), CharLiter(e), CharLiter(d)))))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str2]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(B), CharLiter(B)))))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), ArrayLiter(List(CharLiter(A), CharLiter(a)))))
	lea  rax, [rip + .L.str0]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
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
	lea  rdi, [rip + .L.errNullPtr.str7]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str8]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str9]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str10]
	call printf@plt
	mov rdi, 255
	call exit@plt
