// Browser tests of the web interface: the real program, a simulated VMS and Debian's chromium,
// everything on 127.0.0.1.
//
//   VYRN_BUILD_DIR=<absolute build dir> node --test tests/browser/
//
// VYRN_BUILD_DIR holds the built `vyrn` and `tests/vms_sim/vms-sim`; CHROMIUM names the browser
// (default /usr/bin/chromium). Each test file starts its own system with startSystem() in its
// before() hook and stops it in after(): a vms-sim on free ports, and a copy of vyrn in a fresh
// temporary directory whose etc/config.json carries the VMS administrator and a free port and
// whose database names the simulator's port. The logs of both processes are kept in
// $VYRN_BUILD_DIR/browser-logs/<suite>-*.log. Screenshots go to $VYRN_BUILD_DIR/screenshots/.
//
// launchBrowser() starts chromium headless through playwright-core, which gives it a fresh
// --user-data-dir of its own and removes it again on close. Host names other than 127.0.0.1,
// localhost and REBINDING_NAME (which resolves to 127.0.0.1, as a name an attacker re-pointed
// there would) do not resolve in it, so no page can reach outside the machine; newPage()
// records every request that leaves 127.0.0.1 anyway, and every uncaught page error.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { chromium } from 'playwright-core';

export const SESSION_COOKIE = 'vyrn-runtime-guid';
// A name of another site that the browser resolves to 127.0.0.1: the state of a DNS rebinding
// attack once the attacker's name has been re-pointed to this machine.
export const REBINDING_NAME = 'rebind.example';
export const VIEWER = { name: 'viewer', password: 'vms-Viewer-1' };
const KEY_SEED = '0badc0de-1234-5678-9abc-def0123456';

export function buildDir() {
    const dir = process.env.VYRN_BUILD_DIR;
    if (!dir) throw new Error('VYRN_BUILD_DIR must name the build directory (absolute path)');
    return path.resolve(dir);
}

export function screenshotDir() {
    const dir = path.join(buildDir(), 'screenshots');
    fs.mkdirSync(dir, { recursive: true });
    return dir;
}

// Polls `predicate` every 50 ms until it gives something truthy, which it returns; fails after
// `timeoutMs` naming `what` it waited for.
export async function until(what, predicate, timeoutMs = 2000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const value = await predicate();
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
        await sleep(50);
    }
}

// A port that nothing listens on right now.
export async function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.unref();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

async function portAnswers(port) {
    return new Promise((resolve) => {
        const socket = net.connect({ host: '127.0.0.1', port });
        socket.once('connect', () => {
            socket.destroy();
            resolve(true);
        });
        socket.once('error', () => resolve(false));
    });
}

// A child process whose output is kept in memory and in a log file.
class Child {
    constructor(name, executable, args, options, logFile) {
        this.name = name;
        this.output = '';
        this.log = fs.createWriteStream(logFile);
        this.proc = spawn(executable, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
        this.exited = new Promise((resolve) => {
            this.proc.once('exit', (code, signal) => {
                this.exitCode = code;
                this.exitSignal = signal;
                resolve();
            });
        });
        this.spawnError = new Promise((resolve) => this.proc.once('error', resolve));
        const keep = (chunk) => {
            this.output += chunk.toString();
            this.log.write(chunk);
        };
        this.proc.stdout.on('data', keep);
        this.proc.stderr.on('data', keep);
        children.add(this);
    }

    get running() {
        return this.exitCode === undefined && this.exitSignal === undefined;
    }

    // Asks it to stop, then insists; `signal` SIGKILL ends it at once, as a crash or power cut would.
    async stop(signal = 'SIGTERM') {
        if (this.running) {
            this.proc.kill(signal);
            let timer;
            const gone = await Promise.race([
                this.exited.then(() => true),
                new Promise((resolve) => {
                    timer = setTimeout(() => resolve(false), 10000);
                }),
            ]);
            clearTimeout(timer);
            if (!gone) {
                this.proc.kill('SIGKILL');
                await this.exited;
            }
        }
        children.delete(this);
        await new Promise((resolve) => this.log.end(resolve));
    }

    describe() {
        return `${this.name} output:\n${this.output}`;
    }
}

// Whatever is still running when the test process ends goes with it.
const children = new Set();
process.on('exit', () => {
    for (const child of children) if (child.running) child.proc.kill('SIGKILL');
});

async function waitFor(what, child, predicate, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        if (await predicate()) return;
        if (!child.running) throw new Error(`${child.name} ended before ${what}\n${child.describe()}`);
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}\n${child.describe()}`);
        await sleep(50);
    }
}

async function startSimulator(logDir, suite, version, adminPassword) {
    const executable = path.join(buildDir(), 'tests', 'vms_sim', 'vms-sim');
    const password = adminPassword === undefined ? [] : ['--admin-password', adminPassword];
    const child = new Child(
        'vms-sim',
        executable,
        ['--version', version, '--port', '0', '--control-port', '0', ...password],
        {},
        path.join(logDir, `${suite}-vms-sim.log`),
    );
    const failed = child.spawnError.then((error) => {
        throw new Error(`cannot start ${executable}: ${error.message}`);
    });
    const ready = waitFor('the simulator to be ready', child, () => /^ready$/m.test(child.output), 20000);
    await Promise.race([ready, failed]);
    const info = {};
    for (const line of child.output.split('\n')) {
        const match = /^([a-z-]+)=(.*)$/.exec(line);
        if (match) info[match[1]] = match[2];
    }
    return {
        child,
        port: Number(info.port),
        controlPort: Number(info['control-port']),
        serverId: info['server-id'],
        serverIdHex: info['server-id-hex'],
        version: info.version,
        adminName: info['admin-user'],
        adminPassword: info['admin-password'],
    };
}

// The Windows build's folder (vyrn.exe beside its tzdata/), for tests of it under wine.
export function windowsBinDir() {
    const dir = process.env.VYRN_WINDOWS_BIN_DIR;
    if (!dir) throw new Error('VYRN_WINDOWS_BIN_DIR must name the folder of the Windows build\'s vyrn.exe');
    return path.resolve(dir);
}

// How to start wine's programs: Debian's wine command, quiet.
export const WINE = process.env.WINE || 'wine';
export const wineEnv = () => ({ ...process.env, WINEDEBUG: '-all' });

// A database that names the simulator's HTTPS port as the VMS's, for a program started on it.
export function seedVmsPort(dbFile, port) {
    const seeded = spawnSync(
        'sqlite3',
        [
            dbFile,
            'CREATE TABLE IF NOT EXISTS settings (ID INTEGER PRIMARY KEY AUTOINCREMENT, ' +
                'key TEXT UNIQUE NOT NULL, value TEXT); ' +
                `INSERT INTO settings(key, value) VALUES('NxPort', '${port}');`,
        ],
        { encoding: 'utf8' },
    );
    if (seeded.status !== 0) throw new Error(`sqlite3 failed: ${seeded.error ?? seeded.stderr}`);
}

async function startProgram(logDir, suite, sim, { debug = false, account = true, windows = false } = {}) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `vyrn-browser-${suite}-`));
    const executable = path.join(dir, windows ? 'vyrn.exe' : 'vyrn');
    if (windows) {
        fs.copyFileSync(path.join(windowsBinDir(), 'vyrn.exe'), executable);
        fs.cpSync(path.join(windowsBinDir(), 'tzdata'), path.join(dir, 'tzdata'), { recursive: true });
    } else {
        fs.copyFileSync(path.join(buildDir(), 'vyrn'), executable);
        fs.chmodSync(executable, 0o755);
    }
    fs.mkdirSync(path.join(dir, 'etc'));
    fs.mkdirSync(path.join(dir, 'var'));

    const port = await freePort();
    // Without the account, a fresh installation: no VMS user, password or port known yet.
    const config = account
        ? { Username: sim.adminName, Password: sim.adminPassword, Port: String(port) }
        : { Port: String(port) };
    // At debug level the program also listens on all interfaces; the tests still use loopback.
    if (debug) config.Debug = 'true';
    fs.writeFileSync(path.join(dir, 'etc', 'config.json'), JSON.stringify(config, null, 2));
    if (account) seedVmsPort(path.join(dir, 'var', 'nxrules.db'), sim.port);

    const child = await runProgram(path.join(logDir, `${suite}-vyrn.log`), dir, executable, port, windows);
    return { child, dir, executable, port, windows, baseUrl: `http://127.0.0.1:${port}` };
}

// Starts the program copied to `executable` in its directory `dir`; resolves once `port` answers.
async function runProgram(logFile, dir, executable, port, windows) {
    // Under wine the program is wine's child: the first start of a wine prefix takes a while.
    const child = new Child(
        'vyrn',
        windows ? WINE : executable,
        windows ? [executable] : [],
        { cwd: dir, env: { ...(windows ? wineEnv() : process.env), VYRNUUID: KEY_SEED } },
        logFile,
    );
    await waitFor('the program to serve', child, () => portAnswers(port), windows ? 90000 : 30000);
    return child;
}

// A call to the simulator's control API; resolves to the parsed JSON answer.
async function controlSimulator(sim, method, target, body) {
    const response = await fetch(`http://127.0.0.1:${sim.controlPort}${target}`, {
        method,
        headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${target} answered ${response.status}: ${text}`);
    return text ? JSON.parse(text) : null;
}

// The simulator alone (as VMS `version`), for tests that start the program themselves, as a
// service for instance; `suite` names its log file.
export async function startSimulatorAlone(suite, { version = '6.2.0' } = {}) {
    const logDir = path.join(buildDir(), 'browser-logs');
    fs.mkdirSync(logDir, { recursive: true });
    const sim = await startSimulator(logDir, suite, version);
    return {
        ...sim,
        control: (method, target, body) => controlSimulator(sim, method, target, body),
        stop: () => sim.child.stop(),
    };
}

// Starts the simulator (as VMS `version`) and the program; `suite` names the log files. With
// `debug` the program logs its DEBUG records too; with `account` false it starts as a fresh
// installation that knows neither the VMS's port nor an account. `adminPassword` replaces the
// simulated administrator's password. With `windows` the program is the Windows build's vyrn.exe
// (from $VYRN_WINDOWS_BIN_DIR), run under wine.
export async function startSystem(
    suite,
    { version = '6.2.0', debug = false, account = true, adminPassword, windows = false } = {},
) {
    const logDir = path.join(buildDir(), 'browser-logs');
    fs.mkdirSync(logDir, { recursive: true });
    const sim = await startSimulator(logDir, suite, version, adminPassword);
    let program;
    try {
        program = await startProgram(logDir, suite, sim, { debug, account, windows });
    } catch (error) {
        await sim.child.stop();
        throw error;
    }
    let starts = 1;
    return {
        sim,
        program,
        // Ends the program with `signal` (SIGTERM: its own shutdown; SIGKILL: at once), awaits
        // `whileDown()`, then starts it again in the same directory on the same port, as a service
        // manager or an administrator would; `program.child` is the new process from then on, its
        // log <suite>-vyrn-<n>.log. Resolves once it serves.
        async restartProgram(signal = 'SIGTERM', whileDown = async () => {}) {
            await program.child.stop(signal);
            await whileDown();
            starts += 1;
            const logFile = path.join(logDir, `${suite}-vyrn-${starts}.log`);
            program.child = await runProgram(logFile, program.dir, program.executable, program.port, program.windows);
        },
        baseUrl: program.baseUrl,
        url: (target) => program.baseUrl + target,
        // A call to the simulator's control API; resolves to the parsed JSON answer.
        control: (method, target, body) => controlSimulator(sim, method, target, body),
        // Both processes' output so far, for failure messages.
        logs: () => `${program.child.describe()}\n${sim.child.describe()}`,
        async stop() {
            await program.child.stop();
            await sim.child.stop();
            fs.rmSync(program.dir, { recursive: true, force: true });
        },
    };
}

export async function launchBrowser() {
    return chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        timeout: 30000,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            `--host-resolver-rules=MAP ${REBINDING_NAME} 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost`,
        ],
    });
}

// A page in a context of its own (no cookies yet). `outside` collects the addresses of requests
// that left 127.0.0.1, `errors` the page's uncaught exceptions.
export async function newPage(browser, options = {}) {
    const context = await browser.newContext({ acceptDownloads: true, ...options });
    context.setDefaultTimeout(10000);
    context.setDefaultNavigationTimeout(15000);
    const page = await context.newPage();
    page.outside = [];
    page.errors = [];
    context.on('request', (request) => {
        const url = new URL(request.url());
        if (!['data:', 'blob:', 'about:'].includes(url.protocol) && !['127.0.0.1', REBINDING_NAME].includes(url.hostname)) {
            page.outside.push(request.url());
        }
    });
    page.on('pageerror', (error) => page.errors.push(String(error)));
    return { context, page };
}

// Runs `body(page, context)` on a fresh page (newPage options as given); afterwards no request
// may have left 127.0.0.1 and the page may not have thrown. A failure carries both processes'
// output.
export async function withCheckedPage(browser, system, body, options = {}) {
    const { context, page } = await newPage(browser, options);
    try {
        await body(page, context);
        assert.deepEqual(page.outside, [], 'requests left 127.0.0.1');
        assert.deepEqual(page.errors, [], 'the page threw');
    } catch (error) {
        error.message += `\n--- system output ---\n${system.logs()}`;
        throw error;
    } finally {
        await context.close();
    }
}

export async function sessionCookie(context) {
    return (await context.cookies()).find((cookie) => cookie.name === SESSION_COOKIE);
}

// Fills and sends the login form of /login.html; resolves to the answer to the POST once the
// page it leads to has loaded.
export async function logIn(page, system, name, password) {
    await page.goto(system.url('/login.html'));
    const form = page.locator('form#loginForm, form[name="loginForm"]');
    await form.locator('[name="username"]').fill(name);
    await form.locator('[name="password"]').fill(password);
    // The answer is a redirect back to /login.html; the next load event is that page's.
    const [posted] = await Promise.all([
        page.waitForResponse((response) => response.request().method() === 'POST'),
        page.waitForEvent('load'),
        form.locator('button[type="submit"]', { hasText: /^\s*Login\s*$/ }).click(),
    ]);
    return posted;
}

// A web server of another site on 127.0.0.1, serving `html` at every address: another port, so
// another origin, but the same site to the browser, which sends its SameSite=Lax cookies along.
// Resolves to its address and a close().
export async function serveForeignPage(html) {
    const server = http.createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(html);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        async close() {
            server.closeAllConnections();
            await new Promise((resolve) => server.close(resolve));
        },
    };
}

// withCheckedPage with the VMS administrator logged in first and every confirmation accepted.
export async function withAdministratorPage(browser, system, body) {
    return withCheckedPage(browser, system, async (page, context) => {
        page.on('dialog', (dialog) => dialog.accept());
        await logIn(page, system, system.sim.adminName, system.sim.adminPassword);
        await body(page, context);
    });
}
