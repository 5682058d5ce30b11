#pragma once
// The identification text the test skins and the catalogue tests agree on (34 characters, like
// the deployment's own).
#define ORLIN_TEST_SKIN_IDENTIFICATION "ORLIN-TEST-SKIN-IDENTIFICATION-034"
// Environment variable in which every skin library counts the calls of its description export,
// so a test can tell whether a library was called again after it was refused.
#define ORLIN_TEST_SKIN_CALLS "ORLIN_TEST_SKIN_CALLS"
