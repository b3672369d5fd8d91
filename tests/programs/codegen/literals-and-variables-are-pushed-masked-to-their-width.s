.intel_syntax noprefix
.globl main
.section .rodata
.L.errOutOfMemory.str12:
	.asciz "fatal error: out of memory"
.L.str6:
	.asciz ""
.L.str5:
	.asciz "hi"
.L.str4:
	.asciz "false"
.L.str0:
	.asciz "%d\n"
.L.str1:
	.asciz "%c\n"
.L.errBadChr.str8:
	.asciz "fatal error: int %d is not an ASCII character 0-127"
.L.errOverflow.str10:
	.asciz "fatal error: integer overflow or underflow occurred"
.L.errDivZero.str7:
	.asciz "fatal error: division or modulo by zero"
.L.errOutOfBounds.str11:
	.asciz "fatal error: array index %d out of bounds"
.L.str3:
	.asciz "true"
.L.str2:
	.asciz "%s\n"
.L.errNullPtr.str9:
	.asciz "fatal error: null pair dereferenced or freed"
.text
main:
	push rbp
	mov rbp, rsp
# Assign(Ident(i,0),IntLiter(5))
	sub rsp, 8
	push 5
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(m,0),IntLiter(-2147483648))
	sub rsp, 8
	push -2147483648
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(c,0),CharLiter(a))
	sub rsp, 8
	push 97
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(t,0),BoolLiter(true))
	sub rsp, 8
	push 1
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(f,0),BoolLiter(false))
	sub rsp, 8
	xor rax, rax
	push rax
	and qword ptr [rsp], 255
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(p,0),NullLiter())
	sub rsp, 8
	push 0
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(i,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 48]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(
# ))), Ident(m,0)))
	lea  rax, [rip + .L.str0]
	push rax
	push [rsp + 40]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(c), CharLiter(
# ))), Ident(c,0)))
	lea  rax, [rip + .L.str1]
	push rax
	push [rsp + 32]
	and qword ptr [rsp], 255
	pop rsi
	pop rdi
	call _printf
# If(Ident(t,0),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp + 16]
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L0
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
	jmp .L1
.L0:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
.L1:
# If(Ident(f,0),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push [rsp + 8]
	and qword ptr [rsp], 255
	pop rax
	cmp rax, 0
	je .L2
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
	jmp .L3
.L2:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
.L3:
# If(BinaryOp(Ident(p,0),NullLiter(),Eq),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))))
	push 0
	push [rsp + 8]
	pop rax
	cmp rax, qword ptr [rsp]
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
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str3]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
	jmp .L5
.L4:
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), CharLiter(e)))))
	lea  rax, [rip + .L.str2]
	push rax
	lea  rax, [rip + .L.str4]
	push rax
	pop rsi
	pop rdi
	call _printf
	add rsp, 0
.L5:
# Assign(Ident(s,0),ArrayLiter(List(CharLiter(h), CharLiter(i))))
	sub rsp, 8
	lea  rax, [rip + .L.str5]
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(e,0),ArrayLiter(List()))
	sub rsp, 8
	lea  rax, [rip + .L.str6]
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Assign(Ident(again,0),ArrayLiter(List(CharLiter(h), CharLiter(i))))
	sub rsp, 8
	lea  rax, [rip + .L.str5]
	push rax
	pop rax
	mov qword ptr [rsp], rax
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), Ident(s,0)))
	lea  rax, [rip + .L.str2]
	push rax
	push [rsp + 24]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), Ident(e,0)))
	lea  rax, [rip + .L.str2]
	push rax
	push [rsp + 16]
	pop rsi
	pop rdi
	call _printf
# Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(
# ))), Ident(again,0)))
	lea  rax, [rip + .L.str2]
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
	lea  rdi, [rip + .L.errDivZero.str7]
	call printf@plt
	mov rdi, -1
	call exit@plt
.L.errBadChr:
	pop rsi
	and rsp, -16
	lea  rdi, [rip + .L.errBadChr.str8]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errNullPtr:
	and rsp, -16
	lea  rdi, [rip + .L.errNullPtr.str9]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOverflow:
	and rsp, -16
	lea  rdi, [rip + .L.errOverflow.str10]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfBounds:
	mov rsi, rcx
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfBounds.str11]
	call printf@plt
	mov rdi, 255
	call exit@plt
.L.errOutOfMemory:
	and rsp, -16
	lea  rdi, [rip + .L.errOutOfMemory.str12]
	call printf@plt
	mov rdi, 255
	call exit@plt
