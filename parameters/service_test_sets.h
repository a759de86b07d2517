#pragma once

#include "parameters/g_database.h"

// The service-test sets. An item set is at once the test plan, the limit table and the result
// table: each item's limits are its pass window and its value the measured value. The group
// lists own one item set per switch. GUI thread only.

// Set type 36.
class TEappliedtestparameters : public Tmethodparameters {
public:
    TEappliedtestparameters();
};

// Set type 37.
class TEstattestparameters : public Tmethodparameters {
public:
    TEstattestparameters();
};

// Set type 38.
class TBiStattestparameters : public Tmethodparameters {
public:
    TBiStattestparameters();
};

// Set type 39.
class TIstattestparameters : public Tmethodparameters {
public:
    TIstattestparameters();
};

// Set type 42.
class TPsignaltestparameters : public Tmethodparameters {
public:
    TPsignaltestparameters();
};

// Set type 43.
class Tpgatestparameters : public Tmethodparameters {
public:
    Tpgatestparameters();
};

// Set type 44.
class Tsignaltestparameters : public Tmethodparameters {
public:
    Tsignaltestparameters();
};

// Set type 45.
class Tperipheraltestparameters : public Tmethodparameters {
public:
    Tperipheraltestparameters();
};

// Set type 46.
class Tlogdactestparameters : public Tmethodparameters {
public:
    Tlogdactestparameters();
};

// Set type 47.
class Tcrlowtestparameters : public Tmethodparameters {
public:
    Tcrlowtestparameters();
};

// Set type 48.
class Tcrbistattestparameters : public Tmethodparameters {
public:
    Tcrbistattestparameters();
};

// Set type 49.
class Tcrhightestparameters : public Tmethodparameters {
public:
    Tcrhightestparameters();
};

// Set type 50.
class Tacctestparameters : public Tmethodparameters {
public:
    Tacctestparameters();
};

// Set type 51.
class Tdcmtestparameters : public Tmethodparameters {
public:
    Tdcmtestparameters();
};

// Set type 52.
class Tacmtestparameters : public Tmethodparameters {
public:
    Tacmtestparameters();
};

// Set type 53.
class Ttraceparameters : public Tmethodparameters {
public:
    Ttraceparameters();
};

// Set type 56.
class Tscantestparameters : public Tmethodparameters {
public:
    Tscantestparameters();
};

// The production test: 12 switches, each owning one item set.
class Ttestparameters : public Tmethodparameters {
public:
    Ttestparameters();
};

// The verification test: the production list with its first five switches replaced by the
// verification groups.
class TSticktestparameters : public Ttestparameters {
public:
    TSticktestparameters();
};

// Made by the performance window, not by set type.
class Tperformancetestparameters : public Tmethodparameters {
public:
    Tperformancetestparameters();
};

// The calibration-stick items of the performance window.
class Tstickparameters : public Tmethodparameters {
public:
    Tstickparameters();
};
