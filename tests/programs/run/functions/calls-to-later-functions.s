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
# Assign(Ident(s,0),Call(Ident(square,0),List(IntLiter(7))))
	sub rsp, 8
	push 7
	pop rdi
	call velk_square
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(e,0),Call(Ident(even,0),List(IntLiter(10))))
	sub rsp, 8
	push 10
	pop rdi
	call velk_even
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(o,0),Call(Ident(odd,0),List(IntLiter(7))))
	sub rsp, 8
	push 7
	pop rdi
	call velk_odd
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(t,0),Call(Ident(twice,0),List(IntLiter(21))))
	sub rsp, 8
	push 21
	pop rdi
	call velk_twice
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(s,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 32]
	pop rsi
	pop rdi
	call _printf
# If(Ident(e,0),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp + 16]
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
# If(Ident(o,0),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp + 8]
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
# ))), Ident(t,0)))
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
velk_square:
	push rbp
	mov rbp, rsp
	push rdi
# Return(BinaryOp(Ident(n,0),Ident(n,0),Mul))
	push [rsp]
	push [rsp + 8]
	pop rax
	imul eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_even:
	push rbp
	mov rbp, rsp
	push rdi
# If(BinaryOp(Ident(n,1),IntLiter(0),Eq),List(Return(BoolLiter(true))),List(Assign(Ident(r,0),Call(Ident(odd,0),List(BinaryOp(Ident(n,1),IntLiter(1),Sub)))), Return(Ident(r,0))))
	push 0
	push [rsp + 8]
	pop rax
	cmp eax, dword ptr [rsp]
	sete al
	and rax, 255
	add rsp, 8
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L4
# Return(BoolLiter(true))
	push 1
	and qword ptr [rsp], 255
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L5
.L4:
# Assign(Ident(r,0),Call(Ident(odd,0),List(BinaryOp(Ident(n,1),IntLiter(1),Sub))))
	sub rsp, 8
	push 1
	push [rsp + 16]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rdi
	call velk_odd
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Return(Ident(r,0))
	push [rsp]
	and qword ptr [rsp], 255
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 8
.L5:
velk_odd:
	push rbp
	mov rbp, rsp
	push rdi
# If(BinaryOp(Ident(n,2),IntLiter(0),Eq),List(Return(BoolLiter(false))),List(Assign(Ident(r,1),Call(Ident(even,0),List(BinaryOp(Ident(n,2),IntLiter(1),Sub)))), Return(Ident(r,1))))
	push 0
	push [rsp + 8]
	pop rax
	cmp eax, dword ptr [rsp]
	sete al
	and rax, 255
	add rsp, 8
	push rax
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L6
# Return(BoolLiter(false))
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 0
	jmp .L7
.L6:
# Assign(Ident(r,1),Call(Ident(even,0),List(BinaryOp(Ident(n,2),IntLiter(1),Sub))))
	sub rsp, 8
	push 1
	push [rsp + 16]
	pop rax
	sub eax, dword ptr [rsp]
	jo .L.errOverflow
	add rsp, 8
	push rax
	pop rdi
	call velk_even
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Return(Ident(r,1))
	push [rsp]
	and qword ptr [rsp], 255
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
	add rsp, 8
.L7:
velk_twice:
	push rbp
	mov rbp, rsp
	push rdi
# Assign(Ident(r,2),Call(Ident(plus,0),List(Ident(n,3), Ident(n,3))))
	sub rsp, 8
	push [rsp + 8]
	push [rsp + 16]
	pop rsi
	pop rdi
	call velk_plus
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Return(Ident(r,2))
	push [rsp]
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
velk_plus:
	push rbp
	mov rbp, rsp
	push rdi
	push rsi
# Return(BinaryOp(Ident(a,0),Ident(b,0),Add))
	push [rsp]
	push [rsp + 16]
	pop rax
	add dword ptr [rsp], eax
	jo .L.errOverflow
	pop rax
	mov rsp, rbp
	pop rbp
	ret 
