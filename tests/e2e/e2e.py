#!/usr/bin/env python3
"""Runs one end-to-end case against a built program; `--list` prints the
cases for a program. See e2e_harness.py for what a case checks."""

import sys

import e2e_harness
import device_cases  # noqa: F401  (each module registers its cases)
import editor_cases  # noqa: F401
import fault_injection_cases  # noqa: F401
import format_cases  # noqa: F401
import metadata_cases  # noqa: F401
import palconv_cases  # noqa: F401
import palfind_cases  # noqa: F401
import patch_cases  # noqa: F401
import patch_fault_cases  # noqa: F401
import patch_stream_cases  # noqa: F401
import path_cases  # noqa: F401
import refusal_cases  # noqa: F401
import round_trip_cases  # noqa: F401
import signal_cases  # noqa: F401
import stream_cases  # noqa: F401
import swatch_cases  # noqa: F401
import system_call_cases  # noqa: F401
import unpalconv_cases  # noqa: F401
import windows_ending_cases  # noqa: F401
import windows_file_cases  # noqa: F401
import windows_identity_cases  # noqa: F401
import windows_name_cases  # noqa: F401
import windows_pipe_cases  # noqa: F401
import windows_stream_cases  # noqa: F401

if __name__ == "__main__":
    sys.exit(e2e_harness.main())
