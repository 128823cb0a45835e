// The tally of a test script's checks: each check prints its line and the
// script goes on, so that one failure does not hide the ones after it.
// done() prints the count and ends the script, failed when any check failed.
export function checks() {
  let count = 0, failures = 0;
  return {
    check(ok, what) {
      count++;
      console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
      if (!ok) failures++;
    },
    done() {
      console.log(`${count - failures} of ${count} checks passed`);
      process.exit(failures ? 1 : 0);
    },
  };
}
