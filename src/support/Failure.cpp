#include "support/Failure.h"
