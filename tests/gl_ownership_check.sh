#!/usr/bin/env bash
# Every GL object the engine makes lives in a gl::Owned (platform/render/
# gl_object.h), which frees it with its owner. A direct glGen*/glDelete* (or
# a program or shader made outside an owner) anywhere else in the engine
# would bypass that; this lists any such call and fails.
cd "$(dirname "$0")/.."
pattern='\b(glGen(Textures|Lists)|glDelete(Textures|Lists)|gl::(Gen|Delete)(Buffers|Framebuffers|Renderbuffers|Queries)|gl::Delete(Program|Shader))\b'
hits=$(grep -rnE "$pattern" platform src --include='*.cpp' --include='*.h' |
  grep -v '^platform/render/gl_object\.\(cpp\|h\)' | grep -v '^platform/render/gl_loader\.h')
# Programs and shaders are made by create calls whose names an owner adopts.
creates=$(grep -rnE 'gl::Create(Program|Shader)\(' platform src --include='*.cpp' --include='*.h' | grep -v 'adopt(')
if [ -n "$hits$creates" ]; then
  echo "GL objects made or freed outside gl::Owned:"
  printf '%s\n' "$hits" "$creates" | sed '/^$/d'
  exit 1
fi
echo "every GL object of the engine is held by a gl::Owned"
