// What the page tests share: Debian's chromium started headless with nothing of its own
// reaching the network, and a tally of named checks that sets the exit code.
import { chromium } from "playwright-core";
import fs from "node:fs";
import path from "node:path";

function findChromium() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is not on PATH (package chromium)");
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

let passed = 0;
let failures = 0;
export function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (ok) passed += 1;
  else failures += 1;
}

// Prints the tally and ends the process: 0 when every check held.
export function finish() {
  console.log(`${passed} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}
