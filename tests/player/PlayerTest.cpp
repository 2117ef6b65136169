#include <gtest/gtest.h>

#include "player/Player.h"
