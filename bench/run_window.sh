# Sourced by the quit benchmarks: runs a program in a real window under Xvfb when xvfb-run is
# installed, else on the offscreen platform.
run_window() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a env QT_QPA_PLATFORM=xcb "$@"
  else
    QT_QPA_PLATFORM=offscreen "$@"
  fi
}
