// The texture-combiner notation: what each form compiles to, and the lines
// that must be refused with a message.
#include <gtest/gtest.h>

#include <string>

#include "platform/materials/texcombine_compiler.h"

using namespace tv;

namespace {

TShaderDriver full() {
    TShaderDriver d;
    d.multitexture = d.glsl = d.combine = d.crossbar = d.dot3 = true;
    d.textureUnits = 4;
    return d;
}

std::string failure(const std::string& line, const TShaderDriver& d = full()) {
    try {
        compileTexCombiner(line, 1, d);
    } catch (const ETexCombinerError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ShaderCombiner, EachFormCompilesToItsCombineMode) {
    struct Case {
        const char* line;
        int unit;
        bool rgb, alpha;
        GLenum mode;
        int args;
        GLenum sources[3];
        float scale;
    };
    const Case cases[] = {
        {"Tex0 := Tex0", 0, true, true, GL_REPLACE, 1, {GL_TEXTURE}, 1},
        {"Tex1 := Tex0 * Tex1", 1, true, true, GL_MODULATE, 2, {GL_TEXTURE0, GL_TEXTURE}, 1},
        {"tex1:=previous*TEX1", 1, true, true, GL_MODULATE, 2, {GL_PREVIOUS, GL_TEXTURE}, 1},
        {"Tex2 := Previous + Tex2", 2, true, true, GL_ADD, 2, {GL_PREVIOUS, GL_TEXTURE}, 1},
        {"Tex0 := Tex0 + PrimaryColor - 0.5", 0, true, true, GL_ADD_SIGNED, 2, {GL_TEXTURE, GL_PRIMARY_COLOR}, 1},
        {"Tex0 := Tex0 - Constant", 0, true, true, GL_SUBTRACT, 2, {GL_TEXTURE, GL_CONSTANT}, 1},
        {"Tex1.rgb := Interpolate(Tex1, Previous, Constant.a)", 1, true, false, GL_INTERPOLATE, 3,
         {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT}, 1},
        {"Tex0.a := PrimaryColor", 0, false, true, GL_REPLACE, 1, {GL_PRIMARY_COLOR}, 1},
        {"Tex0 := Dot3(Tex0, PrimaryColor)", 0, true, true, GL_DOT3_RGBA, 2, {GL_TEXTURE, GL_PRIMARY_COLOR}, 1},
        {"Tex0.rgb := Dot3(Tex0, PrimaryColor) * 4", 0, true, false, GL_DOT3_RGB, 2, {GL_TEXTURE, GL_PRIMARY_COLOR}, 4},
        {"Tex1 := (Tex0 * Tex1) * 2", 1, true, true, GL_MODULATE, 2, {GL_TEXTURE0, GL_TEXTURE}, 2},
        {"Tex0 := Tex0 * 2", 0, true, true, GL_REPLACE, 1, {GL_TEXTURE}, 2},
        {"  Tex3 := 1 - Tex", 3, true, true, GL_REPLACE, 1, {GL_TEXTURE}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TCombinerStage st;
        ASSERT_NO_THROW(st = compileTexCombiner(c.line, 1, full()));
        EXPECT_EQ(st.unit, c.unit);
        EXPECT_EQ(st.rgb, c.rgb);
        EXPECT_EQ(st.alpha, c.alpha);
        EXPECT_EQ(st.mode, c.mode);
        ASSERT_EQ(st.argCount, c.args);
        for (int i = 0; i < c.args; ++i) EXPECT_EQ(st.args[i].source, c.sources[i]) << "argument " << i;
        EXPECT_EQ(st.scale, c.scale);
    }
    // Operand parts.
    TCombinerStage st = compileTexCombiner("Tex0 := 1 - Tex0.a * Constant", 1, full());
    EXPECT_TRUE(st.args[0].invert);
    EXPECT_TRUE(st.args[0].alpha);
    EXPECT_FALSE(st.args[1].invert);
    EXPECT_FALSE(st.args[1].alpha);
}

TEST(ShaderCombiner, BadLinesAreRefusedWithAMessage) {
    struct Case {
        std::string line;
        const char* says;
    };
    const Case cases[] = {
        {"", "the line is empty"},
        {"   \t ", "the line is empty"},
        {"Tex0 = Tex0", "unexpected character \"=\" (at column 6)"},
        {"Tex0 Tex0", "expected \":=\""},
        {"Tex0 :=", "expected a source"},
        {"Color := Tex0", "starts with a texture unit"},
        {"Tex0 := Tex0 * ", "expected a source"},
        {"Tex0 := Tex0 Tex1", "unexpected \"Tex1\""},
        {"Tex0 := Banana", "\"Banana\" is not a source"},
        {"Tex0 := Tex0 * 3", "a scale must be 1, 2 or 4"},
        {"Tex0 := Tex0 + Tex1 - 0.25", "only \"- 0.5\""},
        {"Tex0 := Interpolate(Tex0, Tex1)", "expected \",\""},
        {"Tex0.a := Dot3(Tex0, Tex1)", "cannot be assigned to \".a\""},
        {"Tex0.xyz := Tex0", "\".rgb\" or \".a\""},
        {"Tex0 := Tex0 $ Tex1", "unexpected character \"$\""},
        {"Tex4 := Tex0", "names texture unit 4, but the driver has 4 units"},
        {"Tex0 := Tex7", "names texture unit 7"},
        {"Tex99 := Tex0", "is not a texture unit"},
        {"Tex0 := ((((((Tex0))))))", "expected a source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string f = failure(c.line);
        EXPECT_NE(f.find(c.says), std::string::npos) << f;
    }
    // A 10 kB line: refused, and quoted only in part.
    std::string huge = "Tex0 := Tex0";
    while (huge.size() < 10240) huge += " * Tex0";
    const std::string f = failure(huge);
    EXPECT_NE(f.find("a scale must be"), std::string::npos) << f.substr(0, 200);
    EXPECT_LT(f.size(), 300u);
    std::string junk(10240, '(');
    EXPECT_FALSE(failure("Tex0 := " + junk).empty());
    const std::string word(10240, 'x');
    for (const std::string& line : {"Tex0 := " + word, "Tex0 := Tex0 " + word, "Tex" + word + " := Tex0"})
        EXPECT_LT(failure(line).size(), 300u) << failure(line).substr(0, 300);
    // Messages name the line.
    try {
        compileTexCombiners({"Tex0 := Tex0", "Tex1 := Nope"}, full());
        ADD_FAILURE() << "compiled";
    } catch (const ETexCombinerError& e) {
        EXPECT_NE(std::string(e.what()).find("combiner line 2"), std::string::npos) << e.what();
    }
}

TEST(ShaderCombiner, FeaturesTheDriverLacksAreNamed) {
    TShaderDriver d = full();
    d.combine = false;
    EXPECT_EQ(failure("Tex0 := Tex0", d), "Requires GL_ARB_texture_env_combine support");
    d = full();
    d.crossbar = false;
    EXPECT_EQ(failure("Tex1 := Tex0 * Tex1", d), "Requires GL_ARB_texture_env_crossbar support");
    EXPECT_EQ(failure("Tex1 := Previous * Tex1", d), "");
    d = full();
    d.dot3 = false;
    EXPECT_EQ(failure("Tex0 := Dot3(Tex0, PrimaryColor)", d), "Requires GL_ARB_texture_env_dot3 support");
    d = full();
    d.textureUnits = 1;
    EXPECT_NE(failure("Tex1 := Tex1", d).find("the driver has 1 unit"), std::string::npos);
}
