#include "SCaption.h"
