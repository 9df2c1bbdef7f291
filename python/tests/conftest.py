"""The markers of the Python module's tests: ``shared`` for the tests of
the shared data folder (they fail instead of skipping when it is missing
under CI=true), ``wheel`` for the wheel's build and installation."""


def pytest_configure(config):
    config.addinivalue_line("markers", "shared: reads the shared real-data folder beside the clone")
    config.addinivalue_line("markers", "wheel: builds the wheel and installs it into a fresh environment")
