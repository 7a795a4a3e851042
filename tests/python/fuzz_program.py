"""A fuzz input run as a short program of calls on tavrelPy, checked as it runs.

The bytes decode into steps over a small pool of objects: matrices of every
route (lists, tuples, numpy arrays of several dtypes and layouts, quick-path
results, subclass instances, objects whose __init__ never ran), None, numbers
and hostile number-likes whose __float__ and __index__ raise, return odd
values or re-enter the module (re-initialise a pool object through any route,
mutate the container being converted, build and drop matrices, collect
garbage, act on what the garbage collector shows: clear or refill the
dicts that hold them, such as the call's keywords, or use and keep the
object a construction is building). Rows may come as sequences whose length
fails or changes when asked again. Every registered row is called through
every route: operator syntax, bound method, unbound `Matrix.name(obj, ...)`
and the function object's tp_call.

The program runs on two sides at once, each with its own pool built from the
same recipes: on the quick side matrices are Matrix objects, on the
registered side Plain objects, whose calls all reach the registered
functions. A hostile object acts on its own side's pool, so side effects stay
alike. Checked after every step: the call's outcome (result bits, or
exception class and message) and every pool object are the same on both
sides; for plain arguments the outcome is the behaviour model's; and an
exception that is not an ordinary failure (KeyboardInterrupt, SystemExit,
GeneratorExit, MemoryError) raised by a conversion reaches the caller; no
call ends in SystemError, the interpreter's sign of an error left set.

tests/fuzz/module_fuzzer.py runs this under atheris; test_fuzz_corpus.py
replays the committed inputs. A failed check raises Finding.
"""

import gc
import math
import re
import struct
import warnings
from fractions import Fraction

import numpy as np

import behaviour_model as model
from matrix_helpers import Plain, elements, exact
from tavrelPy import Matrix


class Finding(AssertionError):
    pass


class Reader:
    """The input's bytes; zeros once they run out."""

    def __init__(self, data):
        self.data, self.pos = data, 0

    def done(self):
        return self.pos >= len(self.data)

    def byte(self):
        self.pos += 1
        return self.data[self.pos - 1] if self.pos <= len(self.data) else 0

    def pick(self, options):
        return options[self.byte() % len(options)]

    def chance(self, of_256):
        return self.byte() < of_256

    def double(self):
        chunk = self.data[self.pos:self.pos + 8].ljust(8, b"\0")
        self.pos += 8
        return struct.unpack("<d", chunk)[0]


SPECIALS = [0.0, -0.0, math.inf, -math.inf, math.nan, 5e-324, -5e-324, 1e300, -1e300, 1e-9, -1e-12, 1e-13,
            0.1, 1 / 3, 2.5, -1.0]
SIZES = [0, 1, 2, 3, 4, 1, 2, 3, 8, 9, 16, 17, 2**64 - 1, 2**64, 2**62, -1]  # huge: refused before allocating
ODD_SCALARS = [None, "a", 1j, 10**400, 2**1100, Fraction(1, 3), Fraction(-7, 2), True, False, 2.0, b"ab"]
UNUSUAL = re.compile(r"<[\w.]+ object at 0x[0-9a-f]+>")
ESCAPING = [KeyboardInterrupt, SystemExit, GeneratorExit, MemoryError]  # never taken as "does not convert"


def value(reader):
    """A float: a small integer, a special value or any bit pattern."""
    b = reader.byte()
    if b < 112:
        return float(b % 7 - 3)
    if b < 224:
        return SPECIALS[b % len(SPECIALS)]
    return reader.double()


# ---- Recipes: objects made alike on both sides ------------------------------------------
#
# A recipe is (make, model): make(side) builds a fresh object for one side,
# model is its behaviour-model value, or OPAQUE when the model has none.

OPAQUE = object()


def constant(x, modelled=True):
    return (lambda side: x), (x if modelled else OPAQUE)


def number(reader):
    kind = reader.byte() % 8
    if kind < 3:
        return constant(value(reader))
    if kind == 3:
        return constant(reader.byte() % 7 - 3)
    if kind == 4:
        x = reader.pick(ODD_SCALARS)
        return constant(x, not isinstance(x, bytes))  # a pair of bytes converts; the model does not know
    if kind == 5:
        return constant(np.float64(value(reader)), False)
    return hostile(reader)


def hostile(reader):
    action, arg, slot, route = reader.byte(), reader.byte(), reader.byte(), reader.byte()
    result = value(reader)
    return (lambda side: Hostile(side, action, arg, slot, route, result)), OPAQUE


def rows_recipe(reader):
    """Rows of elements as nested lists or tuples; now and then ragged, or holding a non-number."""
    nrows, ncols = reader.pick(SIZES[:12]), reader.pick(SIZES[:12])
    cells = [[number(reader) if reader.chance(24) else constant(value(reader)) for _ in range(min(ncols, 17))]
             for _ in range(min(nrows, 17))]
    if cells and reader.chance(16):
        cells[-1].append(constant(1.0))
    outer, inner = reader.pick([list, tuple, list]), reader.pick([list, tuple, list])
    if reader.chance(16):
        fickle = fickle_sequence(reader.byte())
        outer, inner = (fickle, inner) if reader.chance(128) else (outer, fickle)

    def make(side):
        rows = []
        for row in cells:
            items = [cell[0](side) for cell in row]
            for item in items:
                if isinstance(item, Hostile):  # the list that is being converted when it is called
                    item.container = items if inner is list else rows
            rows.append(items if inner is list else inner(items))
        return rows if outer is list else outer(rows)

    modelled = not any(isinstance(kind, Fickle) for kind in (outer, inner)) and all(
        cell[1] is not OPAQUE and type(cell[1]) in (float, int, bool) for row in cells for cell in row)
    return make, (outer(inner(cell[1] for cell in row) for row in cells) if modelled else OPAQUE)


class Fickle:
    """A sequence type whose instances answer the length query `fail_at` times
    alike, and then raise or give another length."""

    def __init__(self, fail_at, error):
        self.fail_at, self.error = fail_at, error

    def __call__(self, items):
        return FickleSequence(items, self.fail_at, self.error)


class FickleSequence:
    def __init__(self, items, fail_at, error):
        self.items, self.fail_at, self.error, self.asked = items, fail_at, error, 0

    def __len__(self):
        self.asked += 1
        if self.asked <= self.fail_at:
            return len(self.items)
        if self.error is None:
            return len(self.items) + 1
        raise self.error("fickle length")

    def __getitem__(self, i):
        return self.items[i]

    def __repr__(self):
        return f"FickleSequence({self.items!r}, asked {self.asked})"


def fickle_sequence(b):
    return Fickle(b % 3, [KeyError, TypeError, None, ValueError][b // 3 % 4])


DTYPES = ["<f8", "<f8", "<f4", "<i8", "i1", "<u2", "?", ">f8", "<f2", "O", "<c16", "<i4"]


def array_recipe(reader):
    """A numpy array of several dtypes, byte orders, layouts and dimensions."""
    nrows, ncols = reader.pick(SIZES[:12]), reader.pick(SIZES[:12])
    data = [[value(reader) for _ in range(ncols)] for _ in range(nrows)]
    dtype, layout = reader.pick(DTYPES), reader.byte() % 8

    def make(side):
        with np.errstate(all="ignore"):
            a = np.array(data, dtype=np.float64).reshape(len(data), ncols).astype(dtype)
        if layout == 1:
            a = np.asfortranarray(a)
        elif layout == 2:
            a = a[::2, ::-1]
        elif layout == 3:
            a = a.T
        elif layout == 4:
            a = np.broadcast_to(a[:1], (3, a.shape[1])) if len(a) else a
        elif layout == 5:
            a = a.reshape(-1)
        elif layout == 6:
            a = a.reshape(1, *a.shape)
        return a

    return make, OPAQUE


def uninitialised_recipe(reader):
    return (lambda side: side.matrix_class.__new__(side.matrix_class)), OPAQUE


def slot_recipe(reader):
    i = reader.byte() % POOL_SIZE
    return (lambda side: side.pool[i]), (lambda modelled: modelled[i])


def argument(reader):
    kind = reader.byte() % 16
    if kind < 6:
        return slot_recipe(reader)
    if kind < 10:
        return number(reader)
    if kind < 12:
        return rows_recipe(reader)
    if kind == 12:
        return array_recipe(reader)
    if kind == 13:
        return uninitialised_recipe(reader)
    if kind == 14:  # an index pair or element index
        items = [constant(reader.pick(SIZES)) if reader.chance(200) else number(reader) for _ in range(2)]
        shape = reader.pick([tuple, list, tuple])
        models = [m for _, m in items]
        return (lambda side: shape(make(side) for make, _ in items)), \
            (OPAQUE if OPAQUE in models else shape(models))
    return constant(None)


# ---- Hostile number-likes ------------------------------------------------------------------

class Hostile:
    """A number whose conversions misbehave; the first conversion acts, later ones return the value."""

    def __init__(self, side, action, arg, slot, route, result):
        self.side, self.action, self.arg, self.slot, self.route = side, action % 12, arg, slot, route
        self.result, self.acted, self.container = result, False, None

    def __float__(self):
        return self.converted(self.result)

    def __index__(self):
        return self.converted(SIZES[self.arg % len(SIZES)] if self.arg < 200 else int(self.result))

    def converted(self, answer):
        if self.acted:
            return answer
        self.acted = True
        side, action, arg = self.side, self.action, self.arg
        side.acts.append(f"a conversion takes action {action} ({arg}, pool[{self.slot % POOL_SIZE}], "
                         f"{ROUTES[self.route % len(ROUTES)]})")
        if action == 0:
            raise ValueError("hostile conversion")
        if action == 1:
            error = ESCAPING[arg % len(ESCAPING)]("hostile")
            if side.depth == 0:
                side.escaped.append(error)
            raise error
        if action == 2:
            return [2.5, "x", 1 << 70, -1, 1.5, None][arg % 6]  # the wrong type or range for one of them
        inner = side.inner_call
        if action in (3, 4):  # re-initialise a pool object, through any route
            args = [([[7.0]],), ("junk",), (2, 2, 0.5), ([[1.0, 2.0]],), ()][arg % 5]
            route = ROUTES[self.route % len(ROUTES)]
            inner(lambda: call_route(side, "__init__", route, side.pool[self.slot % POOL_SIZE], args, {}))
        elif action == 5 and self.container is not None:  # the container being converted
            inner(lambda: [self.container.clear, self.container.pop, lambda: self.container.append([1.0]),
                           lambda: self.container.__setitem__(0, "row")][arg % 4]())
        elif action == 6:  # build and drop matrices
            inner(lambda: side.matrix_class([[1.0] * (arg % 5 + 1)] * 3) * 2.0)
            gc.collect(0)
        elif action == 7:
            gc.collect(0)
        elif action == 8:  # a call on a pool object from inside the conversion
            name, route = ROW_NAMES[arg % len(ROW_NAMES)], ROUTES[self.route % len(ROUTES)]
            inner(lambda: call_route(side, name, route, side.pool[self.slot % POOL_SIZE], (1.0,)[:ARITY[name][0]], {}))
        elif action == 9:  # drop a pool object
            side.pool[self.slot % POOL_SIZE] = None
        elif action == 10:  # the dicts that hold the call's arguments: its keywords
            for holder in keyword_dicts(side, self):
                if arg & 16:
                    holder.clear()
                else:  # values for every overload, held by the dict alone, that act in their turn
                    holder.update((key, Hostile(side, arg >> 2, arg >> 1, self.slot, self.route, self.result))
                                  for key in side.keywords)
        elif action == 11:  # the objects of constructions on their way: kept, perhaps re-initialised or used
            name, route = ROW_NAMES[arg // 4 % len(ROW_NAMES)], ROUTES[self.route % len(ROUTES)]
            for obj in in_construction(side):
                side.kept = [*side.kept[1 - KEPT:], obj]
                if arg & 1:
                    side.inner_call(lambda: call_route(side, "__init__", route, obj, ([[3.0, 4.0]],), {}), logged=False)
                if arg & 2:
                    side.inner_call(lambda: call_route(side, name, route, obj, (1.0,)[:ARITY[name][0]], {}),
                                    logged=False)
        return answer


def keyword_dicts(side, hostile):
    """The dicts, found by the collector, of keyword names that hold this object or an argument of the step's call."""
    wanted = side.arguments | {id(hostile)}
    return [o for o in gc.get_objects() if type(o) is dict and o and KEYWORD_NAMES.issuperset(o)
            and any(id(v) in wanted for v in o.values())]


def in_construction(side):
    """The objects of constructions under way, found as the first item of
    their argument tuples: Matrix objects that hold nothing yet and that are
    neither in the pool nor arguments of the step's call."""
    known = {id(x) for x in side.pool} | side.arguments
    found = {}
    for t in gc.get_objects():
        if type(t) is tuple and t and isinstance(t[0], Matrix) and id(t[0]) not in known \
                and described(t[0]) == ("no matrix",):
            found[id(t[0])] = t[0]
    return list(found.values())


# ---- Calls through every route ---------------------------------------------------------

# Each row with its usual argument count (after the object) and the names its keywords may use.
ARITY = {
    "__init__": (1, ["container", "rows", "cols", "initialValue"]), "shape": (0, []), "transpose": (0, []),
    "determinant": (0, []), "inverse": (0, []), "insertRow": (2, ["row", "rowVal", "idx"]),
    "insertCol": (2, ["col", "colVal", "idx"]), "hStack": (1, ["arg0"]), "vStack": (1, ["arg0"]),
    "extractMatrix": (2, ["rowSlice", "colSlice"]), "sum": (0, []), "mean": (0, []), "__getitem__": (1, []),
    "__setitem__": (2, []), "__pow__": (1, []), "__add__": (1, []), "__radd__": (1, []), "__sub__": (1, []),
    "__rsub__": (1, []), "__mul__": (1, []), "__rmul__": (1, []), "__truediv__": (1, []), "__eq__": (1, []),
    "__str__": (0, []), "__repr__": (0, []),
}
ROW_NAMES = list(ARITY)
# The keywords of each form of the rows that have more than one.
FORMS = {"__init__": [["container"], ["rows", "cols", "initialValue"]],
         "insertRow": [["row", "idx"], ["rowVal", "idx"]], "insertCol": [["col", "idx"], ["colVal", "idx"]]}
KEYWORD_NAMES = {keyword for _, keywords in ARITY.values() for keyword in keywords}
SYMBOLS = {"__add__": "+", "__sub__": "-", "__mul__": "*", "__truediv__": "/", "__pow__": "**", "__eq__": "=="}
REFLECTED = {"__radd__": "+", "__rsub__": "-", "__rmul__": "*"}
OPERATORS = {
    "+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b, "/": lambda a, b: a / b,
    "**": lambda a, b: a ** b, "==": lambda a, b: a == b, "!=": lambda a, b: a != b,
}
ROUTES = ["syntax", "bound", "unbound", "tp_call"]


def function_of(name):
    """The registered function object itself, as pybind11 made it."""
    attribute = Matrix.__dict__[name]
    return getattr(attribute, "__func__", attribute)


def call_route(side, name, route, receiver, args, kwargs):
    """Calls row `name` of `receiver` through one route; `syntax` is the operator, or the class call for __init__."""
    if route == "syntax":
        if name == "__init__":
            return side.matrix_class(*args, **kwargs)
        if len(args) == 1 and not kwargs and name in SYMBOLS:
            return OPERATORS[SYMBOLS[name]](receiver, args[0])
        if len(args) == 1 and not kwargs and name in REFLECTED:
            return OPERATORS[REFLECTED[name]](args[0], receiver)
        if len(args) == 1 and not kwargs and name == "__getitem__":
            return receiver[args[0]]
        if len(args) == 2 and not kwargs and name == "__setitem__":
            receiver[args[0]] = args[1]
            return None
        if not args and not kwargs and name in ("__str__", "__repr__"):
            return (str if name == "__str__" else repr)(receiver)
        route = "bound"
    if route == "bound":
        return getattr(receiver, name)(*args, **kwargs)
    if route == "unbound":
        return getattr(Matrix, name)(receiver, *args, **kwargs)
    function = function_of(name)
    return type(function).__call__(function, receiver, *args, **kwargs)


def settled(call):
    """What a call did, comparable across the sides: result bits, or exception class and message."""
    try:
        result = call()
    except BaseException as error:  # every failure is an outcome here, Ctrl-C included
        return ("raises", type(error), normalised(str(error)))
    return described(result)


def normalised(text):
    """The text with default reprs' addresses left out, and Plain read as Matrix."""
    return UNUSUAL.sub("<object>", text).replace("matrix_helpers.Plain", "tavrelPy.Matrix").replace(
        "Plain", "tavrelPy.Matrix")


def described(x):
    if isinstance(x, Matrix):
        try:
            rows, cols = x.shape()
        except TypeError:
            return ("no matrix",)
        return ("matrix", (rows, cols), struct.pack(f"<{rows * cols}d", *(x[i, j] for i in range(rows)
                                                                          for j in range(cols))))
    if isinstance(x, float):
        return ("float", exact(x))
    if isinstance(x, np.generic) and x.dtype != object:  # a NaN scalar is not equal to itself
        return ("scalar", x.dtype.str, x.tobytes())
    if isinstance(x, np.ndarray) and x.dtype != object:
        return ("array", x.dtype.str, x.shape, x.tobytes())
    if isinstance(x, (np.ndarray, list, tuple, FickleSequence)):
        return ("value", type(x), normalised(repr(x)))
    if isinstance(x, str):
        return ("value", str, normalised(x))
    if isinstance(x, Hostile):
        return ("hostile",)
    return ("value", type(x), x)


class Side:
    def __init__(self, matrix_class, subclass):
        self.matrix_class, self.subclass = matrix_class, subclass
        self.pool = [matrix_class([[1.5, -2.0], [0.0, 4.0]]), matrix_class([[1.0, 2.0, 3.0]]),
                     subclass([[-0.0], [2.0]]), matrix_class.__new__(matrix_class), None, 2.0]
        self.depth, self.escaped, self.log, self.acts = 0, [], [], []
        self.arguments, self.keywords = set(), []  # the ids of the step's call's arguments; its row's keywords
        self.kept = []  # objects found in construction, used in every later step

    def inner_call(self, call, logged=True):
        """A call made by a hostile conversion: its outcome is logged, never raised.
        The outcome of a call on an object found in construction is not logged:
        which constructions build into such an object differs between the sides."""
        self.depth += 1
        try:
            outcome = settled(call)
            if logged:
                self.log.append(outcome)
        finally:
            self.depth -= 1

    def use_kept(self):
        """Reads and writes the objects found in construction, whose receivers may be gone."""
        for obj in self.kept:
            settled(lambda: obj.__setitem__((0, 0), obj[0, 0]))
            settled(lambda: described(obj))


POOL_SIZE = 6
KEPT = 8  # objects found in construction, the latest
LARGEST_POOLED = 400  # elements; a larger result is checked, not kept: stacking a matrix on itself doubles it


def initial_models():
    return [model.ModelMatrix([[1.5, -2.0], [0.0, 4.0]]), model.ModelMatrix([[1.0, 2.0, 3.0]]),
            model.ModelMatrix([[-0.0], [2.0]]), OPAQUE, None, 2.0]


# ---- The behaviour model's view of a call ------------------------------------------------

def modelled_outcome(name, route, receiver, args, kwargs):
    """The model's outcome for the call, or None when the model does not cover it."""
    if name == "__init__" and route == "syntax":
        receiver = None
    elif not isinstance(receiver, model.ModelMatrix):
        return None
    if route == "syntax" and (name in SYMBOLS or name in REFLECTED) and not all(map(simple_operand, args)):
        return None  # a list or str operand may handle the operator itself
    if name in SEQUENCE_ROWS and any(isinstance(x, model.ModelMatrix) for x in [*args, *kwargs.values()]):
        return None  # a Matrix passes pybind11's sequence check, and asking its length raises
    try:
        if route == "syntax" and not kwargs and len(args) == 1 and name in SYMBOLS:
            result = model.binary(SYMBOLS[name], receiver, args[0])
        elif route == "syntax" and not kwargs and len(args) == 1 and name in REFLECTED:
            result = model.binary(REFLECTED[name], args[0], receiver)
        elif name in model.OPERATOR_ROWS:
            if kwargs or len(args) != 1:
                return None  # pybind11's message for a wrong operator call is not modelled
            result = model.operator_row(name, receiver, args[0])
            result = NotImplemented if result is None else result
        else:
            result = model.call(name, receiver, list(args), dict(kwargs))
    except Exception as error:  # the model's failure is the expected outcome
        return ("raises", type(error), str(error))
    return ("model", result)


SEQUENCE_ROWS = ("__init__", "insertRow", "insertCol", "extractMatrix")


def simple_operand(x):
    return x is None or isinstance(x, (int, float, Fraction, model.ModelMatrix))


def agrees_with_model(actual, expected):
    if expected[0] == "raises":
        message = expected[2]
        if actual[0] != "raises" or actual[1] is not expected[1]:
            return False
        text = actual[2].replace("-nan", "nan")
        return text.startswith(message) if message.startswith(model.CAST_ERROR_START) else text == message
    result = expected[1]
    if isinstance(result, model.ModelMatrix):
        return actual[0] == "matrix" and holds(actual, result)
    if isinstance(result, float):
        return actual[0] == "float" and same_float(struct.unpack("<d", actual[1])[0], result)
    if isinstance(result, str):
        return actual[0] == "value" and actual[2].replace("-nan", "nan") == result
    return actual == described(result)


def holds(state, m):
    """Whether a matrix's description shows the model matrix `m` (a NaN matches any NaN)."""
    flat = struct.unpack(f"<{len(state[2]) // 8}d", state[2])
    return state[1] == (m.nrows, m.ncols) and all(same_float(a, b) for a, b in zip(flat, (x for r in m.rows for x in r)))


def model_of(state):
    """The model matrix of a matrix's description."""
    rows, cols = state[1]
    flat = struct.unpack(f"<{rows * cols}d", state[2])
    return model.ModelMatrix([list(flat[i * cols:(i + 1) * cols]) for i in range(rows)])


def same_float(a, b):
    return math.isnan(a) and math.isnan(b) or exact(a) == exact(b)


# ---- The program ---------------------------------------------------------------------------

class Program:
    def __init__(self, data):
        self.reader = Reader(data)
        self.quick = Side(Matrix, Plain)
        self.registered = Side(Plain, Plain)
        self.models = initial_models()
        self.steps = []

    def run(self, max_steps=24):
        while not self.reader.done() and len(self.steps) < max_steps:
            self.step()
            self.compare_pools()
        for side in (self.quick, self.registered):  # the receivers of constructions die with the pool
            side.pool = [None] * POOL_SIZE
            gc.collect(0)
            side.use_kept()

    def check(self, condition, what):
        if not condition:
            raise Finding(f"{what}\nsteps so far:\n  " + "\n  ".join(self.steps))

    def step(self):
        reader = self.reader
        op = reader.byte() % 8
        slot = reader.byte() % POOL_SIZE
        if op == 0:  # a value into the pool
            make, modelled = argument(reader)
            modelled = modelled(self.models) if callable(modelled) else modelled
            self.steps.append(f"pool[{slot}] = new value")
            self.quick.pool[slot], self.registered.pool[slot] = make(self.quick), make(self.registered)
            self.models[slot] = modelled
        elif op == 1:
            self.steps.append(f"del pool[{slot}]; gc.collect(0)")
            self.quick.pool[slot] = self.registered.pool[slot] = self.models[slot] = None
            gc.collect(0)  # the young generation: a full collection takes longer than a whole program
        else:
            self.call(slot)

    def call(self, slot):
        reader = self.reader
        name = reader.pick(ROW_NAMES)
        route = reader.pick(ROUTES)
        count, keywords = ARITY[name]
        if reader.chance(24):
            count = max(0, count + reader.pick([-1, 1, 2]))
        elif name == "__init__" and reader.chance(64):
            count = 3  # rows, cols, initialValue
        recipes = [argument(reader) for _ in range(count)]
        named = reader.byte() % (len(recipes) + 1) if keywords and reader.chance(64) else len(recipes)
        names = [reader.pick(keywords) for _ in recipes[named:]]
        form = reader.pick(FORMS.get(name, [keywords]))
        if len(form) == len(recipes) and reader.chance(192):
            names = form[named:]  # the keywords of one form, its leading arguments by position
        if len(set(names)) != len(names):
            named, names = len(recipes), []
        into = reader.byte() % POOL_SIZE
        self.steps.append(f"pool[{into}] = {route} {name} on pool[{slot}] with {len(recipes)} arguments"
                          f" ({len(names)} by keyword)")

        outcomes = []
        for side in (self.quick, self.registered):
            made = [make(side) for make, _ in recipes]
            args, kwargs = made[:named], dict(zip(names, made[named:]))
            side.arguments = {id(x) for x in made}  # not the objects: keyword values may be held by dicts alone
            side.keywords = keywords
            del made
            side.escaped.clear()
            receiver, result = side.pool[slot], [None]

            def run(side=side, receiver=receiver, args=args, kwargs=kwargs):
                result[0] = call_route(side, name, route, receiver, args, kwargs)
                return result[0]

            outcome = settled(run)
            outcomes.append(outcome)
            self.check(outcome[:2] != ("raises", SystemError), f"a call ended in SystemError: {outcome}")
            side.kept = [obj for obj in side.kept if obj is not result[0]]  # a construction's receiver
            side.use_kept()
            side.arguments = set()
            if side is self.quick:
                quick_result = result
            # Only the module's own conversions are held to this: other types have their own rules.
            if side.escaped and (isinstance(receiver, Matrix) or name == "__init__" and route == "syntax"):
                self.check(outcome[0] == "raises" and outcome[1] is type(side.escaped[0]),
                           f"{type(side.escaped[0]).__name__} from a conversion ended as {outcome[:2]}")
            if isinstance(result[0], Matrix) and outcome[0] == "matrix" and len(outcome[2]) <= 8 * LARGEST_POOLED:
                side.pool[into] = result[0] if side is self.quick else Plain(*restated(result[0]))
        self.steps += ["  " + act for act in self.quick.acts]
        self.check(outcomes[0] == outcomes[1], f"routes differ:\n  quick:      {outcomes[0]}\n"
                                               f"  registered: {outcomes[1]}")
        self.check(self.quick.log == self.registered.log, f"calls made from conversions differ:\n"
                                                          f"  quick:      {self.quick.log}\n"
                                                          f"  registered: {self.registered.log}")
        for side in (self.quick, self.registered):
            side.log.clear()
            side.acts.clear()

        expected = None
        models = [m(self.models) if callable(m) else m for _, m in recipes]
        if all(m is not OPAQUE for m in models):
            receiver = self.models[slot]
            expected = modelled_outcome(name, route, receiver, models[:named], dict(zip(names, models[named:])))
        if expected is not None:
            self.check(agrees_with_model(outcomes[0], expected), f"the model expects {expected}, got {outcomes[0]}")
            if isinstance(expected[1], model.ModelMatrix) and self.quick.pool[into] is quick_result[0]:
                self.models[into] = expected[1]
        self.sync_models(trusted=expected is not None)

    def sync_models(self, trusted):
        """After a modelled call the model's pool must agree with the quick
        side's; after any other call, where a conversion may have changed
        anything, it is taken from the quick side. One object in two places
        keeps one model, so that a change through one shows in the other."""
        taken = {}
        for i, obj in enumerate(self.quick.pool):
            if isinstance(obj, Matrix):
                state = described(obj)
                if state[0] != "matrix":
                    self.models[i] = OPAQUE
                elif trusted and isinstance(self.models[i], model.ModelMatrix):
                    self.check(holds(state, self.models[i]), f"pool[{i}] is not what the model holds: {state}, "
                                                             f"{self.models[i]}")
                else:
                    self.models[i] = taken.setdefault(id(obj), model_of(state))
            elif not trusted and type(obj) not in (float, int, bool, str, Fraction, type(None)):
                self.models[i] = OPAQUE  # a container, perhaps changed; an array, a number-like
            elif not trusted:
                self.models[i] = obj

    def compare_pools(self):
        for i, (a, b) in enumerate(zip(self.quick.pool, self.registered.pool)):
            self.check(described(a) == described(b), f"pool[{i}] differs: {described(a)} and {described(b)}")


def restated(m):
    """Arguments that make an equal matrix anew, K x 0 included."""
    rows, cols = m.shape()
    return (elements(m),) if cols else ([[]] * rows,)


def run(data):
    """Runs one input; raises Finding when a check fails."""
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")  # numpy scalars as operands warn of overflow and the like
        Program(bytes(data)).run()
