#!/usr/bin/env python3
# A second, independent model of the renamer and the type checker, for differential testing.
# It generates random Velk programs as trees, renders them with known positions, renames and
# checks them itself, and compares with the compiler: every semantic report byte for byte (message,
# types, position, excerpt, carets, order, status), and, for the programs without errors, that
# the typed form of every statement appears as a statement comment of the assembly.
#   fuzz/semanticModel.py COMPILER [FIRST [LAST]]   seeds FIRST..LAST-1 (default 1..2000); odd
#   seeds give mostly well-typed programs, even ones freely random programs
# Exits 1 on the first few mismatches, keeping each program as mismatch-SEED.velk in the
# working directory; the model is plain Python so that it shares no code with the compiler.
import os, random, shutil, subprocess, sys, tempfile

# Types: 'int', 'bool', 'char', 'string', ('arr', elem), ('pair', left, right) and U, the unknown type.
U = '?'
def Arr(t): return ('arr', t)
def Pr(a, b): return ('pair', a, b)
def text(t):
    if t == U: return '<unknown-type>'
    if isinstance(t, str): return t
    if t[0] == 'arr': return 'array' if t[1] == U else text(t[1]) + '[]'
    if t[1] == U and t[2] == U: return 'pair'
    return 'pair(%s, %s)' % (text(t[1]), text(t[2]))

# A tree node of a generated program: its kind, its fields, and the position the renderer gives it.
class Node:
    def __init__(self, kind, **kw):
        self.kind = kind; self.__dict__.update(kw); self.pos = None

class Line:
    def __init__(self, indent): self.s = ' ' * indent
    def col(self): return len(self.s) + 1
    def put(self, t): self.s += t

# Writes a program as source text, one statement per line, and gives every node the (line,
# column) of the token the compiler reports it at.
class Renderer:
    def __init__(self): self.lines = []; self.cur = None
    def newline(self, indent):
        self.cur = Line(indent); self.lines.append(self.cur)
    def here(self): return (len(self.lines), self.cur.col())
    def put(self, t): self.cur.put(t)
    def expr(self, e):
        k = e.kind
        if k in ('int', 'bool', 'char', 'str', 'null', 'ident'):
            e.pos = self.here()
            self.put({'int': lambda: str(e.v), 'bool': lambda: e.v, 'char': lambda: "'%s'" % e.v,
                      'str': lambda: '"%s"' % e.v, 'null': lambda: 'null', 'ident': lambda: e.v}[k]())
        elif k == 'elem':
            self.put(e.name.v); e.name.pos = (len(self.lines), self.cur.col() - len(e.name.v))
            e.pos = self.here()
            for i in e.idx:
                self.put('['); self.expr(i); self.put(']')
        elif k == 'parens':
            e.pos = self.here(); self.put('('); self.expr(e.x); self.put(')')
        elif k == 'un':
            e.pos = self.here(); self.put(e.op + (' ' if e.op in ('len', 'ord', 'chr') else '')); self.expr(e.x)
        elif k == 'bin':
            self.expr(e.x); self.put(' '); e.pos = self.here(); self.put(e.op); self.put(' '); self.expr(e.y)
        elif k == 'arrlit':
            e.pos = self.here(); self.put('[')
            for n, x in enumerate(e.elems):
                if n: self.put(', ')
                self.expr(x)
            self.put(']')
        elif k == 'newpair':
            e.pos = self.here(); self.put('newpair('); self.expr(e.a); self.put(', '); self.expr(e.b); self.put(')')
        elif k == 'call':
            e.pos = self.here(); self.put('call '); e.name.pos = self.here(); self.put(e.name.v + '(')
            for n, x in enumerate(e.args):
                if n: self.put(', ')
                self.expr(x)
            self.put(')')
        elif k in ('fst', 'snd'):
            e.pos = self.here(); self.put(k + ' '); self.expr(e.x)
        else: raise Exception(k)
    def stmts(self, ss, indent):
        for n, s in enumerate(ss):
            self.stmt(s, indent, n + 1 < len(ss))
    def stmt(self, s, indent, semi):
        k = s.kind
        self.newline(indent)
        if k == 'decl':
            s.pos = self.here(); self.put(s.wt + ' '); s.name.pos = self.here(); self.put(s.name.v + ' = '); self.expr(s.value)
        elif k == 'assign':
            self.expr(s.lhs); self.put(' = '); self.expr(s.value)
        elif k in ('read', 'free', 'return', 'exit', 'print', 'println'):
            self.put(k + ' '); self.expr(s.x)
        elif k == 'skip': self.put('skip')
        elif k == 'if':
            self.put('if '); self.expr(s.cond); self.put(' then')
            self.stmts(s.then, indent + 2); self.newline(indent); self.put('else')
            self.stmts(s.els, indent + 2); self.newline(indent); self.put('fi')
        elif k == 'while':
            self.put('while '); self.expr(s.cond); self.put(' do')
            self.stmts(s.body, indent + 2); self.newline(indent); self.put('done')
        elif k == 'block':
            self.put('begin'); self.stmts(s.body, indent + 2); self.newline(indent); self.put('end')
        if semi: self.put(' ;')
    def program(self, p):
        self.newline(0); self.put('begin')
        for f in p.funcs:
            self.newline(2); self.put(f.wret + ' '); f.name.pos = self.here(); self.put(f.name.v + '(')
            for n, (wt, t, ident) in enumerate(f.params):
                if n: self.put(', ')
                self.put(wt + ' '); ident.pos = self.here(); self.put(ident.v)
            self.put(') is')
            self.stmts(f.body, 4)
            self.newline(2); self.put('end')
        self.stmts(p.main, 2)
        self.newline(0); self.put('end')
        return '\n'.join(l.s for l in self.lines) + '\n'

# Renaming: scopes chained to their parents, one numbering per name over both namespaces.
class Scope:
    def __init__(self, parent): self.cur = {}; self.parent = parent
    def get(self, name, ns):
        s = self
        while s:
            if (name, ns) in s.cur: return s.cur[(name, ns)]
            s = s.parent
        return None

class Renamer:
    def __init__(self, errors): self.errors = errors; self.num = {}; self.names = {}; self.funcs = {}
    def add(self, scope, ty, ident, ns):
        key = (ident.v, ns)
        if key in scope.cur:
            self.errors.append(('dup', ident)); ident.uid = scope.cur[key].uid; return
        n = self.num.get(ident.v, 0); ident.uid = n; scope.cur[key] = ident
        (self.names if ns == 'var' else self.funcs)[(ident.v, n)] = ty
        self.num[ident.v] = n + 1
    def use(self, scope, ident):
        d = scope.get(ident.v, 'var')
        if d: ident.uid = d.uid; return
        self.errors.append(('undecl', ident)); self.add(scope, U, ident, 'var')
    def node(self, scope, e):
        k = e.kind
        if k == 'decl': self.node(scope, e.value); self.add(scope, e.ty, e.name, 'var')
        elif k == 'if':
            self.node(scope, e.cond)
            s1 = Scope(scope); [self.node(s1, x) for x in e.then]
            s2 = Scope(scope); [self.node(s2, x) for x in e.els]
        elif k == 'while':
            self.node(scope, e.cond); s1 = Scope(scope); [self.node(s1, x) for x in e.body]
        elif k == 'block': s1 = Scope(scope); [self.node(s1, x) for x in e.body]
        elif k == 'assign': self.node(scope, e.lhs); self.node(scope, e.value)
        elif k in ('read', 'free', 'return', 'exit', 'print', 'println', 'fst', 'snd', 'parens', 'un'):
            self.node(scope, e.x)
        elif k == 'newpair': self.node(scope, e.a); self.node(scope, e.b)
        elif k == 'call':
            d = scope.get(e.name.v, 'func')
            if d: e.name.uid = d.uid
            else:
                self.errors.append(('undef', e.name)); self.add(scope, (U, [U] * len(e.args)), e.name, 'func')
            for a in e.args: self.node(scope, a)
        elif k == 'arrlit': [self.node(scope, x) for x in e.elems]
        elif k == 'elem': self.use(scope, e.name); [self.node(scope, x) for x in e.idx]
        elif k == 'bin': self.node(scope, e.x); self.node(scope, e.y)
        elif k == 'ident': self.use(scope, e)
    def program(self, p):
        top = Scope(None)
        for f in p.funcs: self.add(top, (f.ret, [t for _, t, _ in f.params]), f.name, 'func')
        for f in p.funcs:
            ps = Scope(top)
            for _, t, ident in f.params: self.add(ps, t, ident, 'var')
            bs = Scope(ps)
            for s in f.body: self.node(bs, s)
        for s in p.main: self.node(top, s)

# Checking: ms is the unification in which the unknown type fits anything; sat meets a type with
# a constraint, written as a tuple ('is', ty, msg), ('sym', ...), ('unw', ...), ('either', ty1, ty2,
# msg), ('any',) or ('never', msg).
def ms(a, b):
    if b == U: return a
    if a == U: return b
    if a == b: return a
    if isinstance(a, tuple) and isinstance(b, tuple) and a[0] == b[0] == 'arr':
        e = ms(a[1], b[1]); return None if e is None else Arr(e)
    if isinstance(a, tuple) and isinstance(b, tuple) and a[0] == b[0] == 'pair':
        l = ms(a[1], b[1]); r = ms(a[2], b[2])
        return None if l is None or r is None else Pr(l, r)
    return None

CA = Arr('char')
class Checker:
    def __init__(self, errors, names, funcs): self.errors = errors; self.names = names; self.funcs = funcs
    def sat(self, t, c, pos):
        while True:
            k = c[0]
            if t == CA and k == 'is' and c[1] == 'string': return 'string'
            if t == 'string' and k == 'sym' and c[1] == CA: return 'string'
            if k == 'sym': c = ('is', c[1], c[2]); continue
            if k == 'is': c = ('unw', c[1], c[2]); continue
            if k == 'any': return t
            if k == 'never': self.errors.append(('sem', pos, c[1])); return U
            if k == 'either':
                r = ms(t, c[1])
                if r is not None: return r
                r = ms(t, c[2])
                if r is not None: return r
                self.errors.append(('tm', pos, c[3], c[1], t)); return U
            if k == 'unw':
                r = ms(t, c[1])
                if r is not None: return r
                self.errors.append(('tm', pos, c[2], c[1], t)); return U
    def value(self, e, c):
        k = e.kind
        lit = {'int': 'int', 'bool': 'bool', 'char': 'char', 'str': 'string'}
        if k in lit: self.sat(lit[k], c, e.pos); return lit[k]
        if k == 'null': return self.sat(Pr(U, U), c, e.pos)
        if k == 'arrlit':
            run = U
            for x in e.elems: run = self.value(x, ('sym', run, 'array elements must have the same type'))
            return self.sat(Arr(run), c, e.pos)
        if k == 'newpair':
            a = self.value(e.a, ('any',)); b = self.value(e.b, ('any',))
            return self.sat(Pr(a, b), c, e.pos)
        if k == 'call':
            ret, params = self.funcs[(e.name.v, e.name.uid)]
            if len(params) != len(e.args): self.errors.append(('pm', e.name, len(params), len(e.args), (ret, params)))
            for a, t in zip(e.args, params): self.value(a, ('is', t, 'argument type mismatch in function ' + e.name.v))
            return self.sat(ret, c, e.name.pos)
        if k == 'parens': return self.value(e.x, c)
        if k == 'un':
            opnd, msg, res = {'-': ('int', 'negation must be applied to an int', 'int'),
                              '!': ('bool', 'logical not must be applied to a bool', 'bool'),
                              'len': (Arr(U), 'len must be applied to an array', 'int'),
                              'ord': ('char', 'ord must be applied to a char', 'int'),
                              'chr': ('int', 'chr must be applied to an int', 'char')}[e.op]
            self.value(e.x, ('is', opnd, msg)); return self.sat(res, c, e.x.pos)
        if k == 'bin':
            name = {'+': 'addition', '-': 'subtraction', '*': 'multiplication', '/': 'division', '%': 'modulus',
                    '>': 'strictly greater than', '>=': 'greater than or equal to', '<': 'strictly less than',
                    '<=': 'less than or equal to', '==': 'equality', '!=': 'inequality', '&&': 'logical and',
                    '||': 'logical or'}[e.op]
            if e.op in '+-*/%':
                cc = ('is', 'int', name + ' operator must be applied to an int'); self.value(e.x, cc); self.value(e.y, cc); res = 'int'
            elif e.op in ('==', '!='):
                x = self.value(e.x, ('any',)); self.value(e.y, ('is', x, name + ' operator must be applied to values of the same type')); res = 'bool'
            elif e.op in ('&&', '||'):
                cc = ('is', 'bool', name + ' operator must be applied to a bool'); self.value(e.x, cc); self.value(e.y, cc); res = 'bool'
            else:
                ei = ('either', 'int', 'char', name + ' operator must be applied to an int or char')
                x = self.value(e.x, ei)
                self.value(e.y, ei if x == U else ('is', x, name + ' operator must be applied to values of the same type')); res = 'bool'
            return self.sat(res, c, e.pos)
        return self.lval(e, c)
    def lval(self, e, c):
        k = e.kind
        if k == 'ident': return self.sat(self.names[(e.v, e.uid)], c, e.pos)
        if k == 'elem':
            r = self.names[(e.name.v, e.name.uid)]
            for i in e.idx:
                self.value(i, ('is', 'int', 'array index must be an int'))
                if isinstance(r, tuple) and r[0] == 'arr': r = r[1]
                elif r != U: self.errors.append(('tm', i.pos, 'cannot index into a non-array', Arr(U), r)); r = U
            return self.sat(r, c, e.pos)
        if k in ('fst', 'snd'):
            p = self.lval(e.x, ('is', Pr(U, U), k + ' must be applied to a pair'))
            if isinstance(p, tuple) and p[0] == 'pair':
                return self.sat(p[1] if k == 'fst' else p[2], c, e.x.pos)
            return U
        raise Exception(k)
    def stmt(self, s, rc):
        k = s.kind
        if k == 'decl':
            t = self.names[(s.name.v, s.name.uid)]
            self.value(s.value, ('is', t, 'variable %s must be assigned a value of type %s' % (s.name.v, text(t))))
        elif k == 'assign':
            l = self.lval(s.lhs, ('any',))
            r = self.value(s.value, ('is', l, 'assignment must have type ' + text(l)))
            if l == U and r == U: self.errors.append(('sem', s.lhs.pos, 'assignment with both sides of unknown type is illegal'))
        elif k == 'read':
            l = self.lval(s.x, ('any',))
            if l == U: self.errors.append(('sem', s.x.pos, 'cannot read into a destination with an unknown type'))
            else: self.sat(l, ('either', 'int', 'char', 'read must be applied to an int or char'), s.x.pos)
        elif k == 'free': self.value(s.x, ('either', Arr(U), Pr(U, U), 'free must be applied to an array or pair'))
        elif k == 'return': self.value(s.x, rc)
        elif k == 'exit': self.value(s.x, ('is', 'int', 'exit value must be int'))
        elif k in ('print', 'println'): self.value(s.x, ('any',))
        elif k == 'if':
            self.value(s.cond, ('is', 'bool', 'if condition must be a bool'))
            for x in s.then: self.stmt(x, rc)
            for x in s.els: self.stmt(x, rc)
        elif k == 'while':
            self.value(s.cond, ('is', 'bool', 'while condition must be a bool'))
            for x in s.body: self.stmt(x, rc)
        elif k == 'block':
            for x in s.body: self.stmt(x, rc)
    def program(self, p):
        for f in p.funcs:
            ret, params = self.funcs[(f.name.v, f.name.uid)]
            rc = ('is', ret, 'function %s must return %s' % (f.name.v, text(ret)))
            for s in f.body: self.stmt(s, rc)
        for s in p.main: self.stmt(s, ('never', 'main function must not return'))

def report(e):
    k = e[0]
    if k in ('dup', 'undecl', 'undef'):
        i = e[1]
        msg = {'dup': 'Duplicate declaration of identifier ', 'undecl': 'Undeclared variable ', 'undef': 'Undefined function '}[k] + i.v
        return (i.pos, [msg])
    if k == 'pm':
        i, exp, got, (ret, params) = e[1:]
        return (i.pos, ['Function expects %d parameters, got %d' % (exp, got),
                        '(function %s has type (%s) -> %s)' % (i.v, ', '.join(text(t) for t in params), text(ret))])
    if k == 'sem': return (e[1], [e[2]])
    if k == 'tm': return (e[1], ['Type mismatch: ' + e[2], 'Expected: ' + text(e[3]), 'Got: ' + text(e[4])])

# Random programs: mostly well formed, with names drawn from small pools so that shadowing,
# duplicates, undeclared names and mismatches all occur.
class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.vars = ['a', 'b', 'c', 'x', 'y', 'p', 'q', 's']
        self.fnames = ['f', 'g', 'h', 'x']
    def wtype(self, d=0):
        r = self.r; k = r.randint(0, 6)
        if k < 4: wt, t = ['int', 'bool', 'char', 'string'][k], ['int', 'bool', 'char', 'string'][k]
        else:
            (w1, t1), (w2, t2) = self.ptype(), self.ptype()
            wt, t = 'pair(%s, %s)' % (w1, w2), Pr(t1, t2)
        for _ in range(r.choice([0, 0, 0, 1, 1, 2])): wt += '[]'; t = Arr(t)
        return wt, t
    def ptype(self):
        r = self.r
        if r.random() < 0.3: return 'pair', Pr(U, U)
        b = r.choice(['int', 'bool', 'char', 'string'])
        if r.random() < 0.3: return b + '[]', Arr(b)
        return b, b
    def ident(self): return Node('ident', v=self.r.choice(self.vars), uid=-1)
    def atom(self, d):
        r = self.r; k = r.randint(0, 8)
        if k == 0: return Node('int', v=r.randint(0, 9))
        if k == 1: return Node('bool', v=r.choice(['true', 'false']))
        if k == 2: return Node('char', v=r.choice('ab,'))
        if k == 3: return Node('str', v=r.choice(['', 'hi']))
        if k == 4: return Node('null')
        if k in (5, 6): return self.ident()
        if k == 7: return Node('elem', name=self.ident(), idx=[self.expr(d + 1) for _ in range(r.randint(1, 2))])
        return Node('parens', x=self.expr(d + 1))
    def expr(self, d=0):
        r = self.r
        if d > 2 or r.random() < 0.45: return self.atom(d)
        if r.random() < 0.3:
            op = r.choice(['-', '!', 'len', 'ord', 'chr']); x = self.atom(d + 1)
            if op == '-' and x.kind == 'int': x = Node('parens', x=x)
            return Node('un', op=op, x=x)
        def side():
            x = self.expr(d + 1)
            return Node('parens', x=x) if x.kind == 'bin' else x
        return Node('bin', op=r.choice(['+', '-', '*', '/', '%', '>', '>=', '<', '<=', '==', '!=', '&&', '||']), x=side(), y=side())
    def lval(self, d=0):
        r = self.r; k = r.randint(0, 4)
        if k <= 1 or d > 2: return self.ident()
        if k == 2: return Node('elem', name=self.ident(), idx=[self.expr(2) for _ in range(r.randint(1, 2))])
        return Node(r.choice(['fst', 'snd']), x=self.lval(d + 1))
    def rval(self):
        r = self.r; k = r.randint(0, 7)
        if k == 0: return Node('arrlit', elems=[self.expr(1) for _ in range(r.randint(0, 3))])
        if k == 1: return Node('newpair', a=self.expr(1), b=self.expr(1))
        if k == 2: return Node('call', name=Node('ident', v=r.choice(self.fnames), uid=-1), args=[self.expr(1) for _ in range(r.randint(0, 3))])
        if k == 3: return Node(r.choice(['fst', 'snd']), x=self.lval(1))
        return self.expr()
    def stmt(self, d):
        r = self.r; k = r.randint(0, 12)
        if d > 2 and k > 8: k = 0
        if k <= 2:
            wt, t = self.wtype(); return Node('decl', wt=wt, ty=t, name=self.ident(), value=self.rval())
        if k <= 4: return Node('assign', lhs=self.lval(), value=self.rval())
        if k == 5: return Node('read', x=self.lval())
        if k == 6: return Node(r.choice(['free', 'return', 'exit']), x=self.expr())
        if k == 7: return Node(r.choice(['print', 'println']), x=self.expr())
        if k == 8: return Node('skip')
        if k == 9: return Node('if', cond=self.expr(), then=self.stmts(d + 1), els=self.stmts(d + 1))
        if k == 10: return Node('while', cond=self.expr(), body=self.stmts(d + 1))
        return Node('block', body=self.stmts(d + 1))
    def stmts(self, d): return [self.stmt(d) for _ in range(self.r.randint(1, 3))]
    def program(self):
        r = self.r; funcs = []
        for _ in range(r.randint(0, 3)):
            wret, ret = self.wtype()
            params = []
            for _ in range(r.randint(0, 3)):
                wt, t = self.wtype(); params.append((wt, t, self.ident()))
            body = self.stmts(1) + [Node('return', x=self.expr())]
            funcs.append(Node('func', wret=wret, ret=ret, name=Node('ident', v=r.choice(self.fnames), uid=-1), params=params, body=body))
        pre = []
        for v in self.vars:
            if r.random() < 0.8:
                wt, t = self.wtype()
                val = {'int': Node('int', v=1), 'bool': Node('bool', v='true'), 'char': Node('char', v='a'), 'string': Node('str', v='s')}.get(t) if isinstance(t, str) else (Node('null') if t[0] == 'pair' else Node('arrlit', elems=[]))
                pre.append(Node('decl', wt=wt, ty=t, name=Node('ident', v=v, uid=-1), value=val))
        return Node('prog', funcs=funcs, main=pre + self.stmts(0))

# Programs that are mostly well typed: values are drawn for the type their place requires, from
# the variables in scope, so that most programs have no error and their typed form is compared.
class TypedGen(Gen):
    BASE = ['int', 'bool', 'char', 'string']
    def vars_of(self, env, t): return [v for v, vt in env.items() if vt == t]
    def ident_of(self, v): return Node('ident', v=v, uid=-1)
    def tx(self, t, env, d=0):
        r = self.r; opts = [lambda: self.ident_of(r.choice(self.vars_of(env, t)))] if self.vars_of(env, t) else []
        arrays = [v for v, vt in env.items() if vt == Arr(t)]
        if arrays: opts.append(lambda: Node('elem', name=self.ident_of(r.choice(arrays)), idx=[self.tx('int', env, d + 1)]))
        deep = d < 2
        if t == 'int':
            opts += [lambda: Node('int', v=r.randint(0, 9))]
            if deep: opts += [lambda: Node('bin', op=r.choice('+-*/%'), x=self.side('int', env, d), y=self.side('int', env, d)),
                              lambda: Node('un', op='ord', x=Node('parens', x=self.tx('char', env, d + 1)))]
            lens = [v for v, vt in env.items() if isinstance(vt, tuple) and vt[0] == 'arr']
            if lens: opts.append(lambda: Node('un', op='len', x=self.ident_of(r.choice(lens))))
        elif t == 'bool':
            opts += [lambda: Node('bool', v=r.choice(['true', 'false']))]
            if deep:
                opts += [lambda: Node('bin', op=r.choice(['<', '<=', '>', '>=']), x=self.side(u, env, d), y=self.side(u, env, d)) for u in ('int', 'char')]
                opts += [lambda: Node('bin', op=r.choice(['==', '!=']), x=self.side(u, env, d), y=self.side(u, env, d)) for u in ('int', 'bool', 'char')]
                opts += [lambda: Node('bin', op=r.choice(['&&', '||']), x=self.side('bool', env, d), y=self.side('bool', env, d)),
                         lambda: Node('un', op='!', x=Node('parens', x=self.tx('bool', env, d + 1)))]
        elif t == 'char':
            opts += [lambda: Node('char', v=r.choice('ab,')), lambda: Node('un', op='chr', x=Node('int', v=r.randint(65, 90)))]
        elif t == 'string':
            opts += [lambda: Node('str', v=r.choice(['', 'hi', 'x']))]
        elif t[0] == 'pair':
            opts += [lambda: Node('null')]
        if not opts: return None
        return r.choice(opts)()
    def side(self, t, env, d):
        x = self.tx(t, env, d + 1)
        return Node('parens', x=x) if x.kind == 'bin' else x
    def trv(self, t, env):
        r = self.r
        if isinstance(t, tuple) and t[0] == 'arr':
            elems = []
            if t[1] in self.BASE and r.random() < 0.7:
                elems = [self.tx(t[1], env, 1) for _ in range(r.randint(1, 3))]
            return Node('arrlit', elems=elems)
        if isinstance(t, tuple) and t[0] == 'pair' and t[1] != U and t[2] != U and r.random() < 0.7:
            a, b = self.tx(t[1], env, 1), self.tx(t[2], env, 1)
            if a and b: return Node('newpair', a=a, b=b)
        calls = [f for f in self.sigs if f[1] == t]
        if calls and r.random() < 0.4:
            name, ret, params = r.choice(calls)
            args = [self.tx(pt, env, 1) for pt in params]
            if all(args): return Node('call', name=self.ident_of(name), args=args)
        return self.tx(t, env) or Node('null')
    def typ(self):
        while True:
            wt, t = self.wtype()
            if not (isinstance(t, tuple) and t[0] == 'arr' and isinstance(t[1], tuple) and t[1][0] == 'pair'):
                return wt, t
    def tstmt(self, env, scope, d, ret):
        r = self.r; k = r.randint(0, 11)
        if d > 2 and k >= 8: k = 0
        if k <= 2:
            v = r.choice(self.vars)
            if v in scope: k = 3
            else:
                wt, t = self.typ(); value = self.trv(t, env); scope.add(v); env[v] = t
                return Node('decl', wt=wt, ty=t, name=self.ident_of(v), value=value)
        if k <= 3 and env:
            v = r.choice(list(env))
            return Node('assign', lhs=self.ident_of(v), value=self.trv(env[v], env))
        if k == 4:
            pairs = [v for v, vt in env.items() if isinstance(vt, tuple) and vt[0] == 'pair' and vt[1] in self.BASE and vt[2] in self.BASE]
            if pairs:
                v = r.choice(pairs); side = r.choice(['fst', 'snd'])
                return Node('assign', lhs=Node(side, x=self.ident_of(v)), value=self.tx(env[v][1 if side == 'fst' else 2], env))
            arrays = [v for v, vt in env.items() if isinstance(vt, tuple) and vt[0] == 'arr' and vt[1] in self.BASE]
            if arrays:
                v = r.choice(arrays)
                return Node('assign', lhs=Node('elem', name=self.ident_of(v), idx=[self.tx('int', env, 1)]), value=self.tx(env[v][1], env))
        if k == 5:
            rd = self.vars_of(env, 'int') + self.vars_of(env, 'char')
            if rd: return Node('read', x=self.ident_of(r.choice(rd)))
        if k == 6:
            fr = [v for v, vt in env.items() if isinstance(vt, tuple)]
            if fr: return Node('free', x=self.ident_of(r.choice(fr)))
        if k in (4, 5, 6, 7):
            t = r.choice(self.BASE + [Arr('char'), Arr('int'), Pr('int', 'int')])
            x = self.tx(t, env)
            if x: return Node(r.choice(['print', 'println']), x=x)
            return Node('skip')
        def body():
            inner, names = dict(env), set()
            return [self.tstmt(inner, names, d + 1, ret) for _ in range(r.randint(1, 3))]
        if k == 8:
            return Node('if', cond=self.tx('bool', env), then=body(), els=body())
        if k == 9: return Node('while', cond=Node('bool', v='false'), body=body())
        if k == 10: return Node('block', body=body())
        return Node('skip')
    def program(self):
        r = self.r; self.sigs = []; funcs = []
        for name in r.sample(self.fnames[:3], r.randint(0, 3)):
            wret, ret = self.typ(); params = []; env = {}
            for v in r.sample(self.vars, r.randint(0, 3)):
                wt, t = self.typ(); params.append((wt, t, self.ident_of(v))); env[v] = t
            self.sigs.append((name, ret, [t for _, t, _ in params]))
            funcs.append(Node('func', wret=wret, ret=ret, name=self.ident_of(name), params=params, env=env))
        for f in funcs:
            scope = set()
            body = [self.tstmt(f.env, scope, 1, f.ret) for _ in range(r.randint(0, 3))]
            # A return takes an expression only, so the value goes through a local first.
            result = Node('decl', wt=f.wret, ty=f.ret, name=self.ident_of('r'), value=self.trv(f.ret, f.env))
            f.body = body + [result, Node('return', x=self.ident_of('r'))]
        env = {}; scope = set(); main = []
        for v in self.vars:
            wt, t = self.typ(); main.append(Node('decl', wt=wt, ty=t, name=self.ident_of(v), value=self.trv(t, env)))
            env[v] = t; scope.add(v)
        main += [self.tstmt(env, scope, 0, None) for _ in range(r.randint(1, 6))]
        return Node('prog', funcs=funcs, main=main)

# The typed form's text of each statement, for programs without errors.
class Lower:
    def __init__(self, ck): self.ck = ck
    def ty(self, e):  # the plain type of a well-typed value under no constraint
        return self.ck.value(e, ('any',))
    def lit(self, s):
        return 'ArrayLiter(List(%s))' % ', '.join('CharLiter(%s)' % ch for ch in s)
    def e(self, x):
        k = x.kind
        if k == 'int': return 'IntLiter(%d)' % x.v
        if k == 'bool': return 'BoolLiter(%s)' % x.v
        if k == 'char': return 'CharLiter(%s)' % x.v
        if k == 'str': return self.lit(x.v)
        if k == 'null': return 'NullLiter()'
        if k == 'ident': return 'Ident(%s,%d)' % (x.v, x.uid)
        if k == 'elem':
            t = 'Ident(%s,%d)' % (x.name.v, x.name.uid)
            for i in x.idx: t = 'ArrayElem(%s,%s)' % (t, self.e(i))
            return t
        if k == 'parens': return self.e(x.x)
        if k == 'un': return 'UnaryOp(%s,%s)' % (self.e(x.x), {'-': 'Negate', '!': 'Not', 'len': 'Len', 'ord': 'Ord', 'chr': 'Chr'}[x.op])
        if k == 'bin':
            return 'BinaryOp(%s,%s,%s)' % (self.e(x.x), self.e(x.y), {'+': 'Add', '-': 'Sub', '*': 'Mul', '/': 'Div', '%': 'Mod', '>': 'Greater', '>=': 'GreaterEq', '<': 'Less', '<=': 'LessEq', '==': 'Eq', '!=': 'Neq', '&&': 'And', '||': 'Or'}[x.op])
        if k == 'arrlit': return 'ArrayLiter(List(%s))' % ', '.join(self.e(y) for y in x.elems)
        if k == 'newpair': return 'ArrayLiter(List(%s, %s))' % (self.e(x.a), self.e(x.b))
        if k == 'call':
            ret, params = self.ck.funcs[(x.name.v, x.name.uid)]
            return 'Call(Ident(%s,%d),List(%s))' % (x.name.v, x.name.uid, ', '.join(self.e(a) for a in x.args[:len(params)]))
        if k in ('fst', 'snd'): return 'ArrayElem(%s,IntLiter(%d))' % (self.e(x.x), 0 if k == 'fst' else 1)
    def s(self, st, out):
        k = st.kind
        if k == 'skip': return []
        if k == 'block':
            r = []
            for x in st.body: r += self.s(x, out)
            return r
        if k == 'decl': t = 'Assign(Ident(%s,%d),%s)' % (st.name.v, st.name.uid, self.e(st.value))
        elif k == 'assign': t = 'Assign(%s,%s)' % (self.e(st.lhs), self.e(st.value))
        elif k == 'read':
            l = self.e(st.x); fmt = ' %d' if self.ty(st.x) == 'int' else ' %c'
            t = 'Assign(%s,Call(read,List(%s, %s)))' % (l, self.lit(fmt), l)
        elif k in ('free', 'exit'): t = 'Call(%s,List(%s))' % (k, self.e(st.x))
        elif k == 'return': t = 'Return(%s)' % self.e(st.x)
        elif k in ('print', 'println'):
            ty = self.ty(st.x); nl = '\n' if k == 'println' else ''
            v = self.e(st.x)
            if ty == 'bool':
                f = self.lit('%s' + nl)
                t = 'If(%s,List(Call(printf,List(%s, %s))),List(Call(printf,List(%s, %s))))' % (v, f, self.lit('true'), f, self.lit('false'))
                out.append('Call(printf,List(%s, %s))' % (f, self.lit('true'))); out.append('Call(printf,List(%s, %s))' % (f, self.lit('false')))
            elif ty == Arr('char'): t = 'Call(printCharArray,List(%s, %s))' % (self.lit('%.*s' + nl), v)
            else:
                fmt = {'string': '%s', 'char': '%c', 'int': '%d'}.get(ty, '%p') if isinstance(ty, str) else '%p'
                t = 'Call(printf,List(%s, %s))' % (self.lit(fmt + nl), v)
        elif k == 'if':
            a = []; b = []
            for x in st.then: a += self.s(x, out)
            for x in st.els: b += self.s(x, out)
            t = 'If(%s,List(%s),List(%s))' % (self.e(st.cond), ', '.join(a), ', '.join(b))
        elif k == 'while':
            a = []
            for x in st.body: a += self.s(x, out)
            t = 'While(%s,List(%s))' % (self.e(st.cond), ', '.join(a))
        out.append(t)
        return [t]



def expectedReports(errors, src):
    lines = src.split('\n')
    while lines and lines[-1] == '':
        lines.pop()
    out = ''
    for e in errors:
        (L, col), msg = report(e)
        width = len(e[1].v) if e[0] in ('dup', 'undecl', 'undef') else 1
        prev = lines[L - 2] if L > 1 else ''
        nxt = lines[L] if L < len(lines) else ''
        out += 'Semantic error:\n(line %d, column %d):\n' % (L, col) + '\n'.join(msg) + '\n'
        out += '  >' + prev + '\n  >' + lines[L - 1] + '\n' + ' ' * (col + 2) + '^' * width
        out += '\n  >' + nxt + '\n'
    return out


def typedTexts(p, names, funcs):
    lw = Lower(Checker([], names, funcs))
    texts = []
    for f in p.funcs:
        for st in f.body:
            lw.s(st, texts)
    for st in p.main:
        lw.s(st, texts)
    return texts


def main():
    compiler = os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    keep = os.getcwd()
    work = tempfile.mkdtemp(prefix='velk-model-')
    mismatches = valid = 0
    for seed in range(first, last):
        p = (TypedGen if seed % 2 else Gen)(seed).program()
        src = Renderer().program(p)
        errors = []
        rn = Renamer(errors)
        rn.program(p)
        Checker(errors, rn.names, rn.funcs).program(p)
        with open(os.path.join(work, 'p.velk'), 'w') as f:
            f.write(src)
        run = subprocess.run([compiler, 'p.velk'], cwd=work, capture_output=True, text=True)
        problem = None
        if run.returncode == 100:
            continue  # the generator rarely writes a syntax error; nothing to compare
        if errors:
            if run.returncode != 200 or run.stdout != expectedReports(errors, src) or run.stderr:
                problem = 'reports differ (status %d)' % run.returncode
        elif run.returncode != 0 or run.stdout or run.stderr:
            problem = 'a program without semantic errors ended with status %d' % run.returncode
        else:
            valid += 1
            with open(os.path.join(work, 'p.s')) as f:
                asm = f.read()
            for t in typedTexts(p, rn.names, rn.funcs):
                if '# ' + t.replace('\n', '\n# ') + '\n' not in asm:
                    problem = 'typed form missing: ' + t[:200]
                    break
        if problem:
            mismatches += 1
            with open(os.path.join(keep, 'mismatch-%d.velk' % seed), 'w') as f:
                f.write(src)
            print('seed %d: %s' % (seed, problem))
            if mismatches >= 5:
                break
    shutil.rmtree(work)
    print('%d programs, %d without errors, %d mismatches' % (last - first, valid, mismatches))
    sys.exit(1 if mismatches else 0)


if __name__ == '__main__':
    main()
