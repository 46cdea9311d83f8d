// Arbitrary bytes given to the lod reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.lod")
