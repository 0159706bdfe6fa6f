/*
 * Holds the script editor's fixed tables as function-local statics, each built on the first call
 * and then returned by const reference, so every caller shares one copy for the rest of the
 * program. The completion entries are added to the editor's API table, where an entry's text after
 * the name becomes its call tip. The block keywords and the closing pairs drive the indentation on
 * Enter and the pairing of brackets and quotes. The default script, built anew on each call, seeds
 * a new script document.
 */
#include "scripteditor/completiontables.h"

namespace completiontables {

// Some names appear both bare and with a signature (int, str, type), and max, min, range, slice
// and type each have two signature entries, one per call form, so each form can be shown as a tip.
const QStringList &completionEntries()
{
    // In the print entry the C++ literal '\\n' holds a backslash and an n, so the tip shows the
    // two characters rather than breaking the line.
    static const QStringList entries = QStringList{
        // Built-in constants and types.
        QStringLiteral("False"),
        QStringLiteral("True"),
        QStringLiteral("None"),
        QStringLiteral("NotImplemented"),
        QStringLiteral("Ellipsis"),
        QStringLiteral("__debug__"),
        QStringLiteral("int"),
        QStringLiteral("float"),
        QStringLiteral("bool"),
        QStringLiteral("str"),
        QStringLiteral("bytes"),
        QStringLiteral("bytearray"),
        QStringLiteral("memoryview"),
        QStringLiteral("list"),
        QStringLiteral("tuple"),
        QStringLiteral("set"),
        QStringLiteral("frozenset"),
        QStringLiteral("dict"),
        QStringLiteral("range"),
        QStringLiteral("object"),
        QStringLiteral("type"),
        QStringLiteral("complex"),
        QStringLiteral("slice"),
        QStringLiteral("classmethod"),
        QStringLiteral("staticmethod"),
        QStringLiteral("property"),
        QStringLiteral("super"),
        // Built-in functions; the signature becomes the call tip.
        QStringLiteral("abs(x)"),
        QStringLiteral("all(iterable)"),
        QStringLiteral("any(iterable)"),
        QStringLiteral("ascii(object)"),
        QStringLiteral("bin(x)"),
        QStringLiteral("bool(x)"),
        QStringLiteral("breakpoint(*args, **kwargs)"),
        QStringLiteral("bytearray([source[, encoding[, errors]]])"),
        QStringLiteral("bytes([source[, encoding[, errors]]])"),
        QStringLiteral("callable(object)"),
        QStringLiteral("chr(i)"),
        QStringLiteral("classmethod(function)"),
        QStringLiteral("compile(source, filename, mode, flags=0, dont_inherit=False, optimize=-1)"),
        QStringLiteral("complex(real=0, imag=0)"),
        QStringLiteral("delattr(object, name)"),
        QStringLiteral("dict(**kwargs)"),
        QStringLiteral("dir([object])"),
        QStringLiteral("divmod(a, b)"),
        QStringLiteral("enumerate(iterable, start=0)"),
        QStringLiteral("eval(expression[, globals[, locals]])"),
        QStringLiteral("exec(object[, globals[, locals]])"),
        QStringLiteral("filter(function, iterable)"),
        QStringLiteral("float(x)"),
        QStringLiteral("format(value[, format_spec])"),
        QStringLiteral("frozenset([iterable])"),
        QStringLiteral("getattr(object, name[, default])"),
        QStringLiteral("globals()"),
        QStringLiteral("hasattr(object, name)"),
        QStringLiteral("hash(object)"),
        QStringLiteral("help([object])"),
        QStringLiteral("hex(x)"),
        QStringLiteral("id(object)"),
        QStringLiteral("input([prompt])"),
        QStringLiteral("int(x=0, base=10)"),
        QStringLiteral("isinstance(object, class_or_tuple)"),
        QStringLiteral("issubclass(class, class_or_tuple)"),
        QStringLiteral("iter(object[, sentinel])"),
        QStringLiteral("len(object)"),
        QStringLiteral("list([iterable])"),
        QStringLiteral("locals()"),
        QStringLiteral("map(function, iterable, ...)"),
        QStringLiteral("max(iterable, *[, default, key])"),
        QStringLiteral("max(arg1, arg2, *args[, key])"),
        QStringLiteral("memoryview(obj)"),
        QStringLiteral("min(iterable, *[, default, key])"),
        QStringLiteral("min(arg1, arg2, *args[, key])"),
        QStringLiteral("next(iterator[, default])"),
        QStringLiteral("object()"),
        QStringLiteral("oct(x)"),
        QStringLiteral("open(file, mode='r', buffering=-1, encoding=None, errors=None, "
                       "newline=None, closefd=True, opener=None)"),
        QStringLiteral("ord(c)"),
        QStringLiteral("pow(base, exp[, mod])"),
        QStringLiteral("print(*objects, sep=' ', end='\\n', file=sys.stdout, flush=False)"),
        QStringLiteral("property(fget=None, fset=None, fdel=None, doc=None)"),
        QStringLiteral("range(stop)"),
        QStringLiteral("range(start, stop[, step])"),
        QStringLiteral("repr(object)"),
        QStringLiteral("reversed(seq)"),
        QStringLiteral("round(number[, ndigits])"),
        QStringLiteral("set([iterable])"),
        QStringLiteral("setattr(object, name, value)"),
        QStringLiteral("slice(stop)"),
        QStringLiteral("slice(start, stop[, step])"),
        QStringLiteral("sorted(iterable, *, key=None, reverse=False)"),
        QStringLiteral("staticmethod(function)"),
        QStringLiteral("str(object='')"),
        QStringLiteral("sum(iterable, /, start=0)"),
        QStringLiteral("tuple([iterable])"),
        QStringLiteral("type(object)"),
        QStringLiteral("type(name, bases, dict)"),
        QStringLiteral("vars([object])"),
        QStringLiteral("zip(*iterables)"),
        QStringLiteral("__import__(name, globals=None, locals=None, fromlist=(), level=0)"),
        // Exceptions and warnings.
        QStringLiteral("BaseException"),
        QStringLiteral("Exception"),
        QStringLiteral("ArithmeticError"),
        QStringLiteral("BufferError"),
        QStringLiteral("LookupError"),
        QStringLiteral("AssertionError"),
        QStringLiteral("AttributeError"),
        QStringLiteral("EOFError"),
        QStringLiteral("FloatingPointError"),
        QStringLiteral("GeneratorExit"),
        QStringLiteral("ImportError"),
        QStringLiteral("ModuleNotFoundError"),
        QStringLiteral("IndexError"),
        QStringLiteral("KeyError"),
        QStringLiteral("KeyboardInterrupt"),
        QStringLiteral("MemoryError"),
        QStringLiteral("NameError"),
        QStringLiteral("NotImplementedError"),
        QStringLiteral("OSError"),
        QStringLiteral("OverflowError"),
        QStringLiteral("RecursionError"),
        QStringLiteral("ReferenceError"),
        QStringLiteral("RuntimeError"),
        QStringLiteral("StopIteration"),
        QStringLiteral("StopAsyncIteration"),
        QStringLiteral("SyntaxError"),
        QStringLiteral("IndentationError"),
        QStringLiteral("TabError"),
        QStringLiteral("SystemError"),
        QStringLiteral("SystemExit"),
        QStringLiteral("TypeError"),
        QStringLiteral("UnboundLocalError"),
        QStringLiteral("UnicodeError"),
        QStringLiteral("UnicodeEncodeError"),
        QStringLiteral("UnicodeDecodeError"),
        QStringLiteral("UnicodeTranslateError"),
        QStringLiteral("ValueError"),
        QStringLiteral("ZeroDivisionError"),
        QStringLiteral("BlockingIOError"),
        QStringLiteral("ChildProcessError"),
        QStringLiteral("ConnectionError"),
        QStringLiteral("BrokenPipeError"),
        QStringLiteral("ConnectionAbortedError"),
        QStringLiteral("ConnectionRefusedError"),
        QStringLiteral("ConnectionResetError"),
        QStringLiteral("FileExistsError"),
        QStringLiteral("FileNotFoundError"),
        QStringLiteral("InterruptedError"),
        QStringLiteral("IsADirectoryError"),
        QStringLiteral("NotADirectoryError"),
        QStringLiteral("PermissionError"),
        QStringLiteral("ProcessLookupError"),
        QStringLiteral("TimeoutError"),
        QStringLiteral("Warning"),
        QStringLiteral("UserWarning"),
        QStringLiteral("DeprecationWarning"),
        QStringLiteral("PendingDeprecationWarning"),
        QStringLiteral("SyntaxWarning"),
        QStringLiteral("RuntimeWarning"),
        QStringLiteral("FutureWarning"),
        QStringLiteral("ImportWarning"),
        QStringLiteral("UnicodeWarning"),
        QStringLiteral("BytesWarning"),
        QStringLiteral("ResourceWarning"),
    };
    return entries;
}

// Keywords that take an expression end in a space, so "if " needs a space after the keyword in the
// trimmed line that insertIndentedLine tests with startsWith. Those that are used as they stand
// ("else", "try", "finally") have none, so "else:" matches directly, and "except" also matches
// "except ValueError:".
const QStringList &blockKeywords()
{
    static const QStringList keywords{
        QStringLiteral("if "),     QStringLiteral("elif "),  QStringLiteral("else"),
        QStringLiteral("for "),    QStringLiteral("while "), QStringLiteral("def "),
        QStringLiteral("class "),  QStringLiteral("try"),    QStringLiteral("except"),
        QStringLiteral("finally"), QStringLiteral("with "),
    };
    return keywords;
}

// Each quote maps to itself, so one character both opens and closes. ClosingPairs looks a typed
// key up here for its closer, and on Backspace looks up the character before the caret and
// compares the result with the character after it. Every key is ASCII, which its conversions back
// to char rely on.
const QHash<QChar, QChar> &closingPairs()
{
    static const QHash<QChar, QChar> pairs{
        {u'(', u')'}, {u'[', u']'}, {u'{', u'}'}, {u'"', u'"'}, {u'\'', u'\''},
    };
    return pairs;
}

// Only the three brackets count, not the quotes that closingPairs also holds. insertIndentedLine
// scans back from the caret with it and stops at the first opener or closer, so "f(a)" before the
// caret finds no open bracket while "f(a, [" finds "[".
bool isOpeningBracket(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

// Every line ends in "\n" alone, so setTextQuietly picks the Unix end-of-line mode for this text.
QString defaultScript()
{
    return QStringLiteral("class CustomEnv(BaseEnv):\n"
                          "    def init(self):\n"
                          "        # called once\n"
                          "        pass\n"
                          "        \n"
                          "    def reset(self):\n"
                          "        # called at beginning of every episode\n"
                          "        pass\n"
                          "\n"
                          "    def step(self, action: np.array, step_num: int):\n"
                          "        # called at every step\n"
                          "        pass\n"
                          "    \n"
                          "    def get_observation(self, out: np.array):\n"
                          "        # custom observation to be stored in 'out'\n"
                          "        pass\n");
}

} // namespace completiontables
