// Arbitrary bytes given to the ms3d reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.ms3d")
