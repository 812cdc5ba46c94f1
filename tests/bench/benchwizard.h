#pragma once

// The wizard window as swp-wizard composes it, on the engine over stand-in
// sockets (no kernel), logged in to one unit, shown and off the licence page.

#include "../support/fakeudp.h"

#include "app/uformmain.h"
#include "pages/uframebase.h"
#include "protocol/uformudpinstance.h"

#include <QCoreApplication>
#include <memory>

struct TBenchWizard
{
    FakeWire Wire;
    std::unique_ptr<TFormUDP> Engine;
    std::unique_ptr<TFormMain> Form;

    explicit TBenchWizard(int deviceMode)
    {
        g_Var.Password = QStringLiteral("bench");
        g_Var.NonWorking = false;
        g_Var.DeviceMode = deviceMode;
        std::memcpy(g_Var.SelectedDevice.Mac, kUnitA, 6);
        Engine = MakeFakeEngine(Wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
        Engine->SendDiscover(0, true);
        Engine->TimerWait.stop();
        Engine->State = REQ_NONE;
        Engine->LoggedIn = true;
        SetFormUDP(Engine.get());
        Form = std::make_unique<TFormMain>();
        SetMainWindow(Form.get());
        Form->show();
        // The window's opening navigation, all the way through.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // Off the licence page, which keeps the wizard until it is accepted.
        Form->SwitchPage(nullptr, DIR_BACKWARD, 0);
    }
    ~TBenchWizard()
    {
        SetMainWindow(nullptr);
        Form.reset();
        SetFormUDP(nullptr);
    }
    TBenchWizard(const TBenchWizard &) = delete;
    TBenchWizard &operator=(const TBenchWizard &) = delete;
};
