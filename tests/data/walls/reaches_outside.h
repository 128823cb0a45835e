// Never compiled: only its include lines are read by the wall check.
#pragma once

#include <SDL.h>
#include <emscripten.h>

#include "editor/state.h"
#include "hosts/sdl/sdl_host.h"

int reach_outside();
