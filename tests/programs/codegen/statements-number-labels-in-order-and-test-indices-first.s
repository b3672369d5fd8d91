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
.L.str0:
	.asciz "%d\n"
.L.str1:
	.asciz "%c"
.L.errNullPtr.str4:
	.asciz "fatal error: null pair dereferenced or freed"
.L.errBadChr.str3:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(a,0),ArrayLiter(List(IntLiter(1), IntLiter(2))))
	sub rsp, 8
	push 12
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 2
	push 1
	pop rcx
	pop rax
	mov [rax + 4], ecx
	push rax
	push 2
	pop rcx
	pop rax
	mov [rax + 8], ecx
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(ArrayElem(Ident(a,0),IntLiter(1)),IntLiter(9))
	push 9
	push 1
	pop rcx
	cmp ecx, 0
	jl .L.errOutOfBounds
	push rcx
	push [rsp + 16]
	pop rax
	pop rcx
	cmp rax, 0
	je .L.errNullPtr
	cmp dword ptr [rax], ecx
	jle .L.errOutOfBounds
	mov ecx, ecx
	pop rdx
	mov [rax + rcx * 4 + 4], edx
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), ArrayElem(Ident(a,0),IntLiter(1))))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	push 1
	pop rcx
	cmp ecx, 0
	jl .L.errOutOfBounds
	pop rax
	cmp rax, 0
	je .L.errNullPtr
	cmp dword ptr [rax], ecx
	jle .L.errOutOfBounds
	mov ecx, ecx
	mov eax, [rax + rcx * 4 + 4]
	push rax
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(c,0),CharLiter(x))
	sub rsp, 8
	push 120
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(c,0),CharLiter(
# ))
	push 10
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(c))), Ident(c,0)))
	lea  rax, [rip + .L.str1]
	push rax
	push [rsp + 8]
	and qword ptr [rsp], 255
	pop rsi
	pop rdi
	call _printf
# While(BoolLiter(false),List(Assign(Ident(y,0),IntLiter(2)), If(BoolLiter(true),List(),List())))
.L0:
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L1
# Assign(Ident(y,0),IntLiter(2))
	sub rsp, 8
	push 2
	pop rax
	mov qword ptr [rsp], rax
# If(BoolLiter(true),List(),List())
	push 1
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L2
	add rsp, 0
	jmp .L3
.L2:
	add rsp, 0
.L3:
	add rsp, 8
	jmp .L0
.L1:
# Call(exit,List(IntLiter(300)))
	push 300
	pop rdi
	call _exit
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
