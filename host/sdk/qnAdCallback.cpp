#include "host/sdk/qnAdCallback.h"
