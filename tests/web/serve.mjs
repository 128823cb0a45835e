// The page's own server (hosts/web/serve.py) on 127.0.0.1, on a free port:
// the tests and measurements get the page as a user's browser gets it.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

const SERVER = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'hosts', 'web', 'serve.py');

// Serves `dir`; resolves to { url, close() }.
export function serve(dir) {
  const child = spawn('python3', [SERVER, '--quiet', dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`serve.py ended with ${code} before it served`)));
    createInterface({ input: child.stdout }).once('line', (url) => {
      resolve({
        url,
        close: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once('exit', () => done());
          child.kill();
        }),
      });
    });
  });
}
