// Every action the game runs, in one include: interpolated actions (move, jump, scale,
// rotate, fade, delay), instant actions (show, hide, flip, call, remove self), composites
// (sequence, spawn, repeat forever), easing and frame animation.
#pragma once

#include "engine/actions/Action.hpp"
#include "engine/actions/Animate.hpp"
#include "engine/actions/CompositeActions.hpp"
#include "engine/actions/Ease.hpp"
#include "engine/actions/InstantActions.hpp"
#include "engine/actions/IntervalActions.hpp"
