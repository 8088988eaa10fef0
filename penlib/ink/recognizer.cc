#include "penlib/ink/recognizer.h"
