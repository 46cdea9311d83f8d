// Arbitrary bytes given to the md2 reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.md2")
