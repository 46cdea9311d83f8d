// Arbitrary bytes given to the glsm reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.glsm")
