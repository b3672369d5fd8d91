.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str11:
	.asciz "fatal error: out of memory"
.L.str3:
	.asciz "false"
.L.str0:
	.asciz "%d\n"
.L.str5:
	.asciz "l"
.L.errBadChr.str7:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.L.errOverflow.str9:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.str4:
	.asciz "r"
.L.errDivZero.str6:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str10:
	.asciz "fatal error: array index %d out of bounds"
.L.str2:
	.asciz "true"
.L.str1:
	.asciz "%s\n"
.L.errNullPtr.str8:
	.asciz "fatal error: null pair dereferenced or freed"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(x,0),IntLiter(17))
	sub rsp, 8
	push 17
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(y,0),IntLiter(5))
	sub rsp, 8
	push 5
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), BinaryOp(Ident(x,0),Ident(y,0),Sub)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	push [rsp + 24]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), BinaryOp(Ident(x,0),Ident(y,0),Mul)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	push [rsp + 24]
	pop rax
	imul eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), BinaryOp(Ident(x,0),Ident(y,0),Div)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	push [rsp + 24]
	pop rax
	cmp dword ptr [rsp], 0
	je .L.errDivZero
	mov edx, eax
	xor edx, -2147483648
	mov ecx, dword ptr [rsp]
	xor ecx, -1
	or edx, ecx
	je .L.errOverflow
	cdq 
	idiv dword ptr [rsp]
	add rsp, 8
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), BinaryOp(Ident(x,0),Ident(y,0),Mod)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	push [rsp + 24]
	pop rax
	cmp dword ptr [rsp], 0
	je .L.errDivZero
	mov edx, eax
	xor edx, -2147483648
	mov ecx, dword ptr [rsp]
	xor ecx, -1
	or edx, ecx
	je .L.errOverflow
	cdq 
	idiv dword ptr [rsp]
	add rsp, 8
	push rdx
	pop rsi
	pop rdi
	call _printf
# If(BinaryOp(Ident(x,0),Ident(y,0),Less),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp]
	push [rsp + 16]
	pop rax
	cmp eax, dword ptr [rsp]
	setl al
	and rax, 255
	add rsp, 8
	push rax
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
# If(UnaryOp(BoolLiter(true),Not),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push 1
	and qword ptr [rsp], 255
	xor byte ptr [rsp], 1
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L2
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
	jmp .L3
.L2:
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
.L3:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), IntLiter(-5)))
	lea  rax, [rip + .L.str0]
	push rax
	push -5
	pop rsi
	pop rdi
	call _printf
# Assign(Ident(a,0),ArrayLiter(List(IntLiter(4), IntLiter(5))))
	sub rsp, 8
	push 12
	pop rdi
	call _malloc
	push rax
	mov dword ptr [rax], 2
	push 4
	pop rcx
	pop rax
	mov [rax + 4], ecx
	push rax
	push 5
	pop rcx
	pop rax
	mov [rax + 8], ecx
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), UnaryOp(Ident(a,0),Len)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 8]
	pop rax
	cmp rax, 0
	je .L.errNullPtr
	mov eax, dword ptr [rax]
	push rax
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), UnaryOp(CharLiter(a),Ord)))
	lea  rax, [rip + .L.str0]
	push rax
	push 97
	and qword ptr [rsp], 255
	pop rsi
	pop rdi
	call _printf
# If(BinaryOp(CharLiter(A),UnaryOp(IntLiter(65),Chr),Eq),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push 65
	mov eax, dword ptr [rsp]
	and eax, -128
	cmp eax, 0
	jne .L.errBadChr
	and qword ptr [rsp], 255
	push 65
	and qword ptr [rsp], 255
	pop rax
	cmp al, byte ptr [rsp]
	sete al
	and rax, 255
	add rsp, 8
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L4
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
	jmp .L5
.L4:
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
.L5:
# If(BinaryOp(BoolLiter(true),BoolLiter(false),And),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	push 1
	and qword ptr [rsp], 255
	pop rax
	and byte ptr [rsp], al
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L6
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
	jmp .L7
.L6:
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
.L7:
# If(BinaryOp(ArrayLiter(List(CharLiter(l))),ArrayLiter(List(CharLiter(r))),Eq),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	lea  rax, [rip + .L.str4]
	push rax
	lea  rax, [rip + .L.str5]
	push rax
	pop rax
	cmp rax, qword ptr [rsp]
	sete al
	and rax, 255
	add rsp, 8
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L8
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
	jmp .L9
.L8:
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
.L9:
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
