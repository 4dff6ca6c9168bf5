// vyrn.exe as a service of wine's service manager, through its own command line: install into a
// fresh directory, start, the page answers, stop, uninstall, with the messages an administrator
// reads. (Wine accepts the recovery actions without keeping them, and restarts nothing: the
// restart after a failure cannot be seen here.)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { WINE, freePort, until, wineEnv, windowsBinDir } from '../browser/support/system.mjs';

// The folder as the Windows program names it: wine's drive Z: is the root of the file system.
const windowsPath = (dir) => `Z:${dir.replace(/\//g, '\\')}`;

describe('vyrn.exe as a service under wine', () => {
    let download;
    let installDir;
    let port;
    let installed = false;

    // One command of the installed program's command line; its output and exit status.
    const vyrn = (...args) => {
        const run = spawnSync(WINE, [path.join(download, 'vyrn.exe'), ...args], {
            env: wineEnv(),
            encoding: 'utf8',
            timeout: 120000,
        });
        return { status: run.status, output: `${run.stdout}${run.stderr}` };
    };

    const answers = async () => {
        try {
            const response = await fetch(`http://127.0.0.1:${port}/about.html`, { signal: AbortSignal.timeout(2000) });
            await response.text();
            return response.status === 200;
        } catch {
            return false;
        }
    };

    before(async () => {
        download = fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-download-'));
        fs.copyFileSync(path.join(windowsBinDir(), 'vyrn.exe'), path.join(download, 'vyrn.exe'));
        fs.cpSync(path.join(windowsBinDir(), 'tzdata'), path.join(download, 'tzdata'), { recursive: true });
        installDir = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-service-')), 'Vyrn Überwachung');
        port = await freePort();
    });

    after(() => {
        // A service left registered would start with every later wine process.
        if (installed) vyrn('-u', '--purge');
        fs.rmSync(download, { recursive: true, force: true });
        fs.rmSync(path.dirname(installDir), { recursive: true, force: true });
    });

    it('installs into the directory given, stopped, with the port in a new config.json', () => {
        const run = vyrn('-i', '-d', windowsPath(installDir), '-p', String(port));
        installed = run.status === 0;
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service installation completed\. The service will start automatically on system boot\./);
        assert.match(run.output, /To start the service immediately, run: vyrn -s/);
        assert.ok(fs.existsSync(path.join(installDir, 'vyrn.exe')), 'the program is copied');
        assert.ok(fs.existsSync(path.join(installDir, 'tzdata', 'version')), 'the zone data goes with it');
        assert.deepEqual(JSON.parse(fs.readFileSync(path.join(installDir, 'etc', 'config.json'), 'utf8')), {
            Port: String(port),
        });
        assert.ok(fs.statSync(path.join(installDir, 'var')).isDirectory());
    });

    it('starts on -s, and the page answers', async () => {
        assert.equal(await answers(), false, 'the install leaves the service stopped');
        const run = vyrn('-s');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service started successfully\./);
        await until('the service to answer on its port', answers, 60000);
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'nxrules.db')), 'the service made its database');
    });

    it('stops on -t, and the port is closed', async () => {
        const run = vyrn('-t');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service stopped successfully\./);
        assert.equal(await answers(), false);
    });

    it('uninstalls on -u, keeping the configuration and the database', () => {
        const run = vyrn('-u');
        assert.equal(run.status, 0, run.output);
        installed = false;
        assert.match(run.output, /Service uninstalled successfully\./);
        assert.equal(fs.existsSync(path.join(installDir, 'vyrn.exe')), false, 'the program is gone');
        assert.ok(fs.existsSync(path.join(installDir, 'etc', 'config.json')), 'config.json is kept');
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'nxrules.db')), 'the database is kept');
    });

    it('finds no service to uninstall a second time', () => {
        const run = vyrn('-u');
        assert.equal(run.status, 1, run.output);
        assert.match(run.output, /service vyrn does not exist: /);
    });
});
