// Entry point of every test program: the tests run headless on SDL's dummy
// drivers unless the environment already chose others.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

namespace {

// GoogleTest prints the tests of a suite whose SetUpTestSuite failed as
// "[  SKIPPED ]", which CTest counts as skipped: a broken set-up alone would
// leave the run green. This printer shows them as failed instead and passes
// every other event to the default printer.
class SetUpFailurePrinter : public testing::EmptyTestEventListener {
public:
	explicit SetUpFailurePrinter(testing::TestEventListener *printer) : _printer(printer) {}

	void OnTestProgramStart(const testing::UnitTest &u) override { _printer->OnTestProgramStart(u); }
	void OnTestIterationStart(const testing::UnitTest &u, int i) override { _printer->OnTestIterationStart(u, i); }
	void OnEnvironmentsSetUpStart(const testing::UnitTest &u) override { _printer->OnEnvironmentsSetUpStart(u); }
	void OnEnvironmentsSetUpEnd(const testing::UnitTest &u) override { _printer->OnEnvironmentsSetUpEnd(u); }
	void OnTestSuiteStart(const testing::TestSuite &s) override { _printer->OnTestSuiteStart(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
	// The default printer still listens to the older names of the suite events.
	void OnTestCaseStart(const testing::TestCase &s) override { _printer->OnTestCaseStart(s); }
	void OnTestCaseEnd(const testing::TestCase &s) override { _printer->OnTestCaseEnd(s); }
#endif
	void OnTestStart(const testing::TestInfo &t) override { _printer->OnTestStart(t); }
	void OnTestPartResult(const testing::TestPartResult &r) override { _printer->OnTestPartResult(r); }
	void OnTestEnd(const testing::TestInfo &t) override {
		const testing::TestSuite *suite = testing::UnitTest::GetInstance()->current_test_suite();
		if (t.result()->Skipped() && suite && suite->ad_hoc_test_result().Failed()) {
			printf("[  FAILED  ] %s.%s (the suite's set-up failed)\n", t.test_suite_name(), t.name());
			fflush(stdout);
			return;
		}
		_printer->OnTestEnd(t);
	}
	void OnTestSuiteEnd(const testing::TestSuite &s) override { _printer->OnTestSuiteEnd(s); }
	void OnEnvironmentsTearDownStart(const testing::UnitTest &u) override { _printer->OnEnvironmentsTearDownStart(u); }
	void OnEnvironmentsTearDownEnd(const testing::UnitTest &u) override { _printer->OnEnvironmentsTearDownEnd(u); }
	void OnTestIterationEnd(const testing::UnitTest &u, int i) override {
		if (!anySetUpFailed(u)) {
			_printer->OnTestIterationEnd(u, i);
			return;
		}
		// The default summary would list the set-up's tests as skipped.
		printf("[==========] %d tests from %d test suites ran.\n", u.test_to_run_count(), u.test_suite_to_run_count());
		for (int s = 0; s < u.total_test_suite_count(); ++s) {
			const testing::TestSuite &suite = *u.GetTestSuite(s);
			const bool setUpFailed = suite.ad_hoc_test_result().Failed();
			if (setUpFailed) {
				printf("[  FAILED  ] %s: SetUpTestSuite or TearDownTestSuite\n", suite.name());
			}
			for (int t = 0; t < suite.total_test_count(); ++t) {
				const testing::TestInfo &info = *suite.GetTestInfo(t);
				if (!info.should_run()) {
					continue;
				}
				if (info.result()->Failed() || (setUpFailed && info.result()->Skipped())) {
					printf("[  FAILED  ] %s.%s\n", suite.name(), info.name());
				} else if (info.result()->Skipped()) {
					printf("[  SKIPPED ] %s.%s\n", suite.name(), info.name());
				}
			}
		}
		fflush(stdout);
	}
	void OnTestProgramEnd(const testing::UnitTest &u) override { _printer->OnTestProgramEnd(u); }

private:
	static bool anySetUpFailed(const testing::UnitTest &u) {
		for (int s = 0; s < u.total_test_suite_count(); ++s) {
			if (u.GetTestSuite(s)->ad_hoc_test_result().Failed()) {
				return true;
			}
		}
		return false;
	}

	std::unique_ptr<testing::TestEventListener> _printer;
};

} // namespace

int main(int argc, char **argv) {
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	testing::InitGoogleTest(&argc, argv);
	testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
	testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
	if (printer) {
		listeners.Append(new SetUpFailurePrinter(printer));
	}
	return RUN_ALL_TESTS();
}
