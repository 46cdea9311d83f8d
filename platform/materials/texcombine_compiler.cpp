#include "platform/materials/texcombine_compiler.h"

#include <cctype>

namespace tv {

namespace {

// Lines are quoted in messages up to this length: a 10 kB line must not make
// a 10 kB message box.
constexpr size_t kQuoted = 60;

// A word quoted in a message, cut short when it is long.
std::string clip(const std::string& word) { return word.size() > 24 ? word.substr(0, 24) + "..." : word; }

enum class Tok { Invalid, Ident, Number, Assign, Star, Plus, Minus, Comma, LParen, RParen, Dot, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t column = 0;  // from 1
};

class Parser {
public:
    Parser(const std::string& line, int number, const TShaderDriver& driver)
        : line_(line), number_(number), driver_(driver) {}

    TCombinerStage parse() {
        size_t first = 0;
        while (first < line_.size() && std::isspace(static_cast<unsigned char>(line_[first]))) ++first;
        if (first == line_.size()) error("the line is empty");
        if (!driver_.combine) fail("Requires GL_ARB_texture_env_combine support");
        next();
        TCombinerStage st;
        parseDestination(st);
        expect(Tok::Assign, "\":=\"");
        const bool parens = tok_.kind == Tok::LParen;
        if (parens) next();
        parseExpression(st);
        if (parens) expect(Tok::RParen, "\")\"");
        if (tok_.kind == Tok::Star) {
            next();
            if (tok_.kind != Tok::Number || (tok_.text != "2" && tok_.text != "4" && tok_.text != "1"))
                error("a scale must be 1, 2 or 4");
            st.scale = float(tok_.text[0] - '0');
            next();
        }
        if (tok_.kind != Tok::End) error("unexpected \"" + clip(tok_.text) + "\"");
        checkDriver(st);
        return st;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw ETexCombinerError(message); }
    [[noreturn]] void error(const std::string& what) const {
        std::string quoted = line_.size() > kQuoted ? line_.substr(0, kQuoted) + "..." : line_;
        std::string where = tok_.kind == Tok::End ? "at the end" : "at column " + std::to_string(tok_.column);
        fail("combiner line " + std::to_string(number_) + " \"" + quoted + "\": " + what +
             (tok_.column || tok_.kind == Tok::End ? " (" + where + ")" : ""));
    }

    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void next() {
        while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        tok_ = Token{};
        tok_.column = pos_ + 1;
        if (pos_ >= line_.size()) {
            tok_.kind = Tok::End;
            return;
        }
        const char c = line_[pos_];
        auto single = [&](Tok k) {
            tok_.kind = k;
            tok_.text = std::string(1, c);
            ++pos_;
        };
        if (std::isalpha(static_cast<unsigned char>(c))) {
            size_t e = pos_;
            while (e < line_.size() && identChar(line_[e])) ++e;
            tok_.kind = Tok::Ident;
            tok_.text = line_.substr(pos_, e - pos_);
            pos_ = e;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t e = pos_;
            while (e < line_.size() && (std::isdigit(static_cast<unsigned char>(line_[e])) || line_[e] == '.')) ++e;
            tok_.kind = Tok::Number;
            tok_.text = line_.substr(pos_, e - pos_);
            pos_ = e;
        } else if (c == ':' && pos_ + 1 < line_.size() && line_[pos_ + 1] == '=') {
            tok_.kind = Tok::Assign;
            tok_.text = ":=";
            pos_ += 2;
        } else if (c == '*') {
            single(Tok::Star);
        } else if (c == '+') {
            single(Tok::Plus);
        } else if (c == '-') {
            single(Tok::Minus);
        } else if (c == ',') {
            single(Tok::Comma);
        } else if (c == '(') {
            single(Tok::LParen);
        } else if (c == ')') {
            single(Tok::RParen);
        } else if (c == '.') {
            single(Tok::Dot);
        } else {
            tok_.kind = Tok::Invalid;
            tok_.text = std::string(1, c);
            error("unexpected character \"" + tok_.text + "\"");
        }
    }

    void expect(Tok kind, const char* what) {
        if (tok_.kind != kind) error(std::string("expected ") + what);
        next();
    }

    static bool is(const std::string& a, const char* b) {
        size_t i = 0;
        for (; i < a.size() && b[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return i == a.size() && !b[i];
    }

    // "Tex" followed by a unit number: the unit, or -1 for another word.
    int unitOf(const std::string& word) {
        if (word.size() < 4 || !is(word.substr(0, 3), "tex")) return -1;
        int unit = 0;
        for (size_t i = 3; i < word.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(word[i]))) return -1;
            unit = unit * 10 + (word[i] - '0');
            if (unit > 31) {
                std::string what = "\"";
                what.append(word, 0, 16);
                what += "\" is not a texture unit (Tex0 to Tex31)";
                error(what);
            }
        }
        return unit;
    }

    void checkUnit(int unit) {
        if (unit >= driver_.textureUnits)
            error("Tex" + std::to_string(unit) + " names texture unit " + std::to_string(unit) + ", but the driver has " +
                  std::to_string(driver_.textureUnits) + (driver_.textureUnits == 1 ? " unit" : " units"));
    }

    void parseDestination(TCombinerStage& st) {
        if (tok_.kind != Tok::Ident || unitOf(tok_.text) < 0) error("a line starts with a texture unit, as in \"Tex0 :=\"");
        st.unit = unitOf(tok_.text);
        checkUnit(st.unit);
        next();
        if (tok_.kind == Tok::Dot) {
            next();
            if (tok_.kind == Tok::Ident && is(tok_.text, "rgb")) {
                st.alpha = false;
            } else if (tok_.kind == Tok::Ident && (is(tok_.text, "a") || is(tok_.text, "alpha"))) {
                st.rgb = false;
            } else {
                error("a destination part is \".rgb\" or \".a\"");
            }
            next();
        }
    }

    TCombinerArg parseOperand() {
        TCombinerArg a;
        if (tok_.kind == Tok::Number) {
            if (tok_.text != "1") error("only \"1 - x\" takes a number before a source");
            next();
            expect(Tok::Minus, "\"-\" after \"1\"");
            a.invert = true;
        }
        if (tok_.kind != Tok::Ident) error("expected a source (TexN, Previous, PrimaryColor or Constant)");
        const std::string& w = tok_.text;
        const int unit = unitOf(w);
        if (unit >= 0) {
            checkUnit(unit);
            a.source = unit == currentUnit_ ? GL_TEXTURE : GLenum(GL_TEXTURE0 + unit);
        } else if (is(w, "Tex") || is(w, "Texture")) {
            a.source = GL_TEXTURE;
        } else if (is(w, "Previous")) {
            a.source = GL_PREVIOUS;
        } else if (is(w, "PrimaryColor") || is(w, "Primary") || is(w, "Col")) {
            a.source = GL_PRIMARY_COLOR;
        } else if (is(w, "Constant") || is(w, "EnvColor")) {
            a.source = GL_CONSTANT;
        } else {
            error("\"" + clip(w) + "\" is not a source (TexN, Previous, PrimaryColor or Constant)");
        }
        next();
        if (tok_.kind == Tok::Dot) {
            next();
            if (tok_.kind == Tok::Ident && (is(tok_.text, "a") || is(tok_.text, "alpha")))
                a.alpha = true;
            else if (!(tok_.kind == Tok::Ident && is(tok_.text, "rgb")))
                error("a source part is \".rgb\" or \".a\"");
            next();
        }
        return a;
    }

    void parseFunction(TCombinerStage& st, GLenum mode, int args) {
        next();
        expect(Tok::LParen, "\"(\"");
        for (int i = 0; i < args; ++i) {
            if (i) expect(Tok::Comma, "\",\"");
            st.args[i] = parseOperand();
        }
        expect(Tok::RParen, "\")\"");
        st.mode = mode;
        st.argCount = args;
    }

    void parseExpression(TCombinerStage& st) {
        currentUnit_ = st.unit;
        if (tok_.kind == Tok::Ident && is(tok_.text, "Interpolate")) return parseFunction(st, GL_INTERPOLATE, 3);
        if (tok_.kind == Tok::Ident && is(tok_.text, "Dot3"))
            return parseFunction(st, st.alpha ? GL_DOT3_RGBA : GL_DOT3_RGB, 2);
        st.args[0] = parseOperand();
        st.argCount = 1;
        st.mode = GL_REPLACE;
        if (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            const bool plus = tok_.kind == Tok::Plus;
            next();
            st.args[1] = parseOperand();
            st.argCount = 2;
            st.mode = plus ? GL_ADD : GL_SUBTRACT;
            if (plus && tok_.kind == Tok::Minus) {
                next();
                if (tok_.kind != Tok::Number || (tok_.text != "0.5" && tok_.text != ".5"))
                    error("only \"- 0.5\" may follow a sum (a signed add)");
                next();
                st.mode = GL_ADD_SIGNED;
            }
        } else if (tok_.kind == Tok::Star) {
            // "a * 2" is a scale; "a * b" a product.
            const size_t save = pos_;
            const Token saved = tok_;
            next();
            if (tok_.kind == Tok::Number) {
                pos_ = save;
                tok_ = saved;
                return;
            }
            st.args[1] = parseOperand();
            st.argCount = 2;
            st.mode = GL_MODULATE;
        }
    }

    void checkDriver(const TCombinerStage& st) {
        for (int i = 0; i < st.argCount; ++i) {
            const GLenum s = st.args[i].source;
            if (s >= GL_TEXTURE0 && s <= GL_TEXTURE31 && !driver_.crossbar)
                fail("Requires GL_ARB_texture_env_crossbar support");
        }
        if ((st.mode == GL_DOT3_RGB || st.mode == GL_DOT3_RGBA) && !driver_.dot3)
            fail("Requires GL_ARB_texture_env_dot3 support");
        if ((st.mode == GL_DOT3_RGB || st.mode == GL_DOT3_RGBA) && !st.rgb)
            error("Dot3 gives a colour: it cannot be assigned to \".a\" alone");
    }

    const std::string& line_;
    int number_;
    const TShaderDriver& driver_;
    size_t pos_ = 0;
    Token tok_;
    int currentUnit_ = 0;
};

GLenum operandFor(const TCombinerArg& a, bool alphaCombiner) {
    if (alphaCombiner || a.alpha) return a.invert ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return a.invert ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

}  // namespace

TCombinerStage compileTexCombiner(const std::string& line, int lineNumber, const TShaderDriver& driver) {
    return Parser(line, lineNumber, driver).parse();
}

std::vector<TCombinerStage> compileTexCombiners(const std::vector<std::string>& lines, const TShaderDriver& driver) {
    std::vector<TCombinerStage> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) out.push_back(compileTexCombiner(lines[i], int(i + 1), driver));
    return out;
}

void applyTexCombiners(const std::vector<TCombinerStage>& stages) {
    static const GLenum kSourceRgb[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
    static const GLenum kOperandRgb[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static const GLenum kSourceAlpha[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
    static const GLenum kOperandAlpha[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    if (stages.empty()) return;
    for (const TCombinerStage& st : stages) {
        gl::ActiveTexture(GLenum(GL_TEXTURE0 + st.unit));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        if (st.rgb) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(st.mode));
            for (int i = 0; i < st.argCount; ++i) {
                glTexEnvi(GL_TEXTURE_ENV, kSourceRgb[i], GLint(st.args[i].source));
                glTexEnvi(GL_TEXTURE_ENV, kOperandRgb[i], GLint(operandFor(st.args[i], false)));
            }
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, st.scale);
        }
        // DOT3_RGBA writes the alpha as well; the alpha combiner is not used.
        if (st.alpha && st.mode != GL_DOT3_RGBA) {
            const GLenum mode = st.mode == GL_DOT3_RGB ? GL_REPLACE : st.mode;
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(mode));
            for (int i = 0; i < st.argCount; ++i) {
                glTexEnvi(GL_TEXTURE_ENV, kSourceAlpha[i], GLint(st.args[i].source));
                glTexEnvi(GL_TEXTURE_ENV, kOperandAlpha[i], GLint(operandFor(st.args[i], true)));
            }
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, st.scale);
        }
    }
    gl::ActiveTexture(GL_TEXTURE0);
}

}  // namespace tv
