#pragma once

#include "state/app_controller.h"

// The controller with its internal operations reachable from tests.
class ExposedController : public AppController
{
public:
    using AppController::_applyBootstrap;
    using AppController::_createOfflineOrder;
    using AppController::_flushPendingOrders;
    using AppController::_handleUnauthorized;
    using AppController::_loadBootstrap;
    using AppController::_loadCachedBootstrap;
    using AppController::_syncAfterReconnect;
    using AppController::_withPendingOrders;
    using AppController::AppController;
    using AppController::update;
};
