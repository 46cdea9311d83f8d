// Arbitrary bytes given to the q3bsp reader.
#include "tests/fuzz/model_reader_fuzz.h"

TV_MODEL_READER_FUZZ("fuzz.q3bsp")
