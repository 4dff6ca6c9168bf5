// What the tests of the service under wine share: the page that shows the program serves, the
// wine prefix's folders, and the service's state as wine's sc.exe reports it.
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

import { WINE, wineEnv } from '../../browser/support/system.mjs';

// Whether the program serves its about page on `port`.
export const answersOn = async (port) => {
    try {
        const response = await fetch(`http://127.0.0.1:${port}/about.html`, { signal: AbortSignal.timeout(2000) });
        await response.text();
        return response.status === 200;
    } catch {
        return false;
    }
};

// The wine prefix the tests run in, whose dosdevices/ maps drive letters to folders.
export const winePrefix = () => process.env.WINEPREFIX || path.join(os.homedir(), '.wine');

// The service's state and exit codes as wine's sc.exe reports them; all undefined when no
// service vyrn is registered.
export const serviceQuery = () => {
    const run = spawnSync(WINE, ['sc', 'query', 'vyrn'], { env: wineEnv(), encoding: 'utf8', timeout: 60000 });
    const field = (name) => new RegExp(`${name}\\s*:\\s*(\\d+)`).exec(run.stdout)?.[1];
    return { state: field('STATE'), exitCode: field('WIN32_EXIT_CODE'), serviceExitCode: field('SERVICE_EXIT_CODE') };
};
