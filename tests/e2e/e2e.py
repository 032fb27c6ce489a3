#!/usr/bin/env python3
"""Runs one end-to-end case against a built program; `--list` prints the
cases for a program. See e2e_harness.py for what a case checks."""

import sys

import e2e_harness
import fault_injection_cases  # noqa: F401
import format_cases  # noqa: F401
import output_path_cases  # noqa: F401  (each module registers its cases)
import palconv_cases  # noqa: F401
import system_call_cases  # noqa: F401
import unpalconv_cases  # noqa: F401
import windows_identity_cases  # noqa: F401

if __name__ == "__main__":
    sys.exit(e2e_harness.main())
