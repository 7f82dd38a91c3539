#pragma once
// The whole action module in one include: timed actions, their composition,
// the action manager and the timers.
#include "engine/actions/action.h"
#include "engine/actions/action_manager.h"
#include "engine/actions/appearance_actions.h"
#include "engine/actions/basic_actions.h"
#include "engine/actions/cardinal_spline.h"
#include "engine/actions/scheduler.h"
#include "engine/actions/transform_actions.h"
