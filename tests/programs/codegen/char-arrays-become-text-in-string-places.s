.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str7:
	.asciz "fatal error: out of memory"
.L.errOverflow.str5:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str2:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str6:
	.asciz "fatal error: array index %d out of bounds"
.L.str1:
	.asciz "%.*s\n"
.L.str0:
	.asciz "%s\n"
.L.errNullPtr.str4:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str3:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(chars,0),ArrayLiter(List(CharLiter(h), CharLiter(i))))
	sub rsp, 8
	push 6
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 2
	push 104
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 4], cl
	push rax
	push 105
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 5], cl
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(s,0),Ident(chars,0))
	sub rsp, 8
	push [rsp + 8]
	pop rdi
	call _stringOfChars
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(same,0),Ident(chars,0))
	sub rsp, 8
	push [rsp + 16]
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(c,0),CharLiter(k))
	sub rsp, 8
	push 107
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(built,0),ArrayLiter(List(CharLiter(o), Ident(c,0))))
	sub rsp, 8
	push 3
	pop rdi
	call _malloc
	push rax
	mov byte ptr [rax + 2], 0
	push 111
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax], cl
	push rax
	push [rsp + 16]
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 1], cl
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(ArrayElem(Ident(chars,0),IntLiter(0)),CharLiter(o))
	push 111
	and qword ptr [rsp], 255
	push 0
	pop rcx
	cmp ecx, 0
	jl .L.errOutOfBounds
	push rcx
	push [rsp + 48]
	pop rax
	pop rcx
	cmp rax, 0
	je .L.errNullPtr
	cmp dword ptr [rax], ecx
	jle .L.errOutOfBounds
	mov ecx, ecx
	pop rdx
	mov [rax + rcx * 1 + 4], dl
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), Ident(s,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 32]
	pop rsi
	pop rdi
	call _printf
# Call(printCharArray,List(ArrayLiter(List(CharLiter(%), CharLiter(.), CharLiter(*), CharLiter(s), CharLiter(
# ))), Ident(same,0)))
	lea  rax, [rip + .L.str1]
	push rax
	push [rsp + 24]
	pop rsi
	pop rdi
	call _printCharArray
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), Ident(built,0)))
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
	lea  rdi, [rip + .L.errDivZero.str2]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str3]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.errNullPtr.str4]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str5]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str6]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str7]
	call printf@plt
	mov rdi, 255
	call exit@plt
_stringOfChars:
	push rbp
	mov rbp, rsp
	and rsp, -16
	cmp rdi, 0
	je .L.errNullPtr
	push rdi
	push rdi
	mov edi, dword ptr [rdi]
	add rdi, 1
	call malloc@plt
	cmp rax, 0
	je .L.errOutOfMemory
	pop rsi
	mov ecx, dword ptr [rsi]
	mov byte ptr [rax + rcx * 1], 0
.L._stringOfChars.next:
	cmp ecx, 0
	je .L._stringOfChars.done
	sub ecx, 1
	mov dl, [rsi + rcx * 1 + 4]
	mov [rax + rcx * 1], dl
	jmp .L._stringOfChars.next
.L._stringOfChars.done:
	mov rsp, rbp
	pop rbp
	ret 
