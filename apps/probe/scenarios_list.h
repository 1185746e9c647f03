// The scenarios' steps, one function each; scenarios.cpp names them and says what they ask.
#pragma once

#include "apps/probe/scenario.h"

namespace probe {

Outcome RunBaseline(ScenarioContext &);
Outcome RunSlowLink(ScenarioContext &);
Outcome RunSplit(ScenarioContext &);
Outcome RunBurst(ScenarioContext &);
Outcome RunWrongCheck(ScenarioContext &);
Outcome RunUnknownType(ScenarioContext &);
Outcome RunZeroImei(ScenarioContext &);
Outcome RunExtremeCoordinates(ScenarioContext &);
Outcome RunLength1000(ScenarioContext &);
Outcome RunLengthHuge(ScenarioContext &);
Outcome RunJunkBeforeFrame(ScenarioContext &);
Outcome RunFrameBeforeLogin(ScenarioContext &);
Outcome RunSecondLogin(ScenarioContext &);
Outcome RunSameImeiTwice(ScenarioContext &);
Outcome RunHalfClose(ScenarioContext &);
Outcome RunResetMidFrame(ScenarioContext &);
Outcome RunIdle(ScenarioContext &);
Outcome RunChurn(ScenarioContext &);

} // namespace probe
