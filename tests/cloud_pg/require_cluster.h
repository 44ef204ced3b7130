#pragma once
#include <gtest/gtest.h>

#include "tests/cloud_pg/cluster.h"

// Skips the test when PostgreSQL is not installed, fails it when the cluster did not start.
#define REQUIRE_CLUSTER(cluster)                                                       \
    do {                                                                               \
        if ((cluster).missing())                                                       \
            GTEST_SKIP() << "PostgreSQL binaries (initdb, pg_ctl) are not installed; " \
                            "scripts/install-deps installs them";                      \
        ASSERT_TRUE((cluster).started()) << (cluster).error();                         \
    } while (0)
