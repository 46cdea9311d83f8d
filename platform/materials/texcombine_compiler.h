#pragma once
// The texture-combiner notation and its compiler (docs/texture-combiners.md
// describes the notation for hosts). One line is one assignment to a texture
// unit's combiner:
//
//     Tex1 := Tex0 * Tex1
//     Tex0.rgb := Interpolate(Tex0, PrimaryColor, Constant.a) * 2
//
// and compiles to the texture-environment state of that unit, which
// applyTexCombiners() sends to OpenGL.
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/materials/shader_support.h"

namespace tv {

// A line that does not compile, or one that needs what the driver lacks.
// The host sees the class name, ": " and the message.
class ETexCombinerError : public EngineError {
public:
    using EngineError::EngineError;
    static constexpr const char* ClassName = "ETexCombinerError";
};

struct TCombinerArg {
    GLenum source = GL_PREVIOUS;  // GL_TEXTURE, GL_TEXTUREn, GL_PREVIOUS, GL_PRIMARY_COLOR, GL_CONSTANT
    bool alpha = false;           // the source's alpha instead of its colour
    bool invert = false;          // 1 - the value
};

struct TCombinerStage {
    int unit = 0;
    bool rgb = true, alpha = true;  // which of the unit's two combiners the line sets
    GLenum mode = GL_REPLACE;       // GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT,
                                    // GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA
    TCombinerArg args[3];
    int argCount = 1;
    float scale = 1;  // 1, 2 or 4
};

// Compiles one line (numbered from 1 for messages); throws ETexCombinerError.
TCombinerStage compileTexCombiner(const std::string& line, int lineNumber, const TShaderDriver& driver);
// Compiles every line in order; throws on the first that fails.
std::vector<TCombinerStage> compileTexCombiners(const std::vector<std::string>& lines, const TShaderDriver& driver);

// Sends the stages to OpenGL, in order (a GL context must be current and the
// driver must have what compiling checked). Leaves unit 0 active.
void applyTexCombiners(const std::vector<TCombinerStage>& stages);

}  // namespace tv
