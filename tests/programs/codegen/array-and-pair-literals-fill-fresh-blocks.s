.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str11:
	.asciz "fatal error: out of memory"
.L.str1:
	.asciz "%.*s\n"
.L.str5:
	.asciz "false"
.L.str0:
	.asciz "%d\n"
.L.str2:
	.asciz "%c\n"
.L.errBadChr.str7:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.L.errOverflow.str9:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str6:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str10:
	.asciz "fatal error: array index %d out of bounds"
.L.str4:
	.asciz "true"
.L.str3:
	.asciz "%s\n"
.L.errNullPtr.str8:
	.asciz "fatal error: null pair dereferenced or freed"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(none,0),ArrayLiter(List()))
	sub rsp, 8
	push 4
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 0
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(three,0),ArrayLiter(List(IntLiter(1), IntLiter(2), IntLiter(3))))
	sub rsp, 8
	push 16
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 3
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
	push 3
	pop rcx
	pop rax
	mov [rax + 12], ecx
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(two,0),ArrayLiter(List(CharLiter(a), CharLiter(b))))
	sub rsp, 8
	push 6
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 2
	push 97
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 4], cl
	push rax
	push 98
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 5], cl
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(p,0),ArrayLiter(List(IntLiter(7), BoolLiter(true))))
	sub rsp, 8
	push 20
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 2
	push 7
	pop rcx
	pop rax
	mov [rax + 4], rcx
	push rax
	push 1
	and qword ptr [rsp], 255
	pop rcx
	pop rax
	mov [rax + 12], rcx
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(x,0),ArrayElem(Ident(two,0),BinaryOp(IntLiter(2),IntLiter(-1),Add)))
	sub rsp, 8
	push [rsp + 16]
	push -1
	push 2
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rcx
	cmp ecx, 0
	jl .L.errOutOfBounds
	pop rax
	cmp rax, 0
	je .L.errNullPtr
	cmp dword ptr [rax], ecx
	jle .L.errOutOfBounds
	mov ecx, ecx
	mov al, [rax + rcx * 1 + 4]
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), UnaryOp(Ident(none,0),Len)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 40]
	pop rax
	cmp rax, 0
	je .L.errNullPtr
	mov eax, dword ptr [rax]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), ArrayElem(Ident(three,0),IntLiter(2))))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 32]
	push 2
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
# Call(printCharArray,List(ArrayLiter(List(CharLiter(%), CharLiter(.), CharLiter(*), CharLiter(s), CharLiter(
# ))), Ident(two,0)))
	lea  rax, [rip + .L.str1]
	push rax
	push [rsp + 24]
	pop rsi
	pop rdi
	call _printCharArray
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(c), CharLiter(
# ))), Ident(x,0)))
	lea  rax, [rip + .L.str2]
	push rax
	push [rsp + 8]
	and qword ptr [rsp], 255
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(seven,0),ArrayElem(Ident(p,0),IntLiter(0)))
	sub rsp, 8
	push [rsp + 16]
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
# Assign(Ident(yes,0),ArrayElem(Ident(p,0),IntLiter(1)))
	sub rsp, 8
	push [rsp + 24]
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
	mov rax, [rax + rcx * 8 + 4]
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(seven,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 16]
	pop rsi
	pop rdi
	call _printf
# If(Ident(yes,0),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp]
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L0
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))
	lea  rax, [rip + .L.str3]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
	jmp .L1
.L0:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))
	lea  rax, [rip + .L.str3]
	push rax
	lea  rax, [rip + .L.str5]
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
	lea  rdi, [rip + .L.errDivZero.str6]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str7]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.errNullPtr.str8]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str9]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str10]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str11]
	call printf@plt
	mov rdi, 255
	call exit@plt
