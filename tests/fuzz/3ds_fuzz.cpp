// Arbitrary bytes given to the 3ds reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.3ds")
