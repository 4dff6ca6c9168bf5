// Requests that another site makes the administrator's browser send: another local web server's
// page tries to apply, change and delete a rule group and to log the administrator out with the
// session the browser holds; a page whose name is re-pointed to 127.0.0.1 tries the VMS-facing
// requests and the status page. The program refuses them all and changes nothing; its own pages
// keep working.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';

import {
    REBINDING_NAME,
    launchBrowser,
    serveForeignPage,
    startSystem,
    until,
    withAdministratorPage,
    withCheckedPage,
} from './support/system.mjs';
import { programSql } from './support/vms_requests.mjs';

const CALLBACK_BODY = JSON.stringify({ module: 'eventRules', name_action: 'Night' });

// What the program refuses from the page of attackerPage(), in any order.
const ATTACKS = [
    'GET /api/v1/?eventrules&create&id=Night',
    'GET /api/v1/?eventrules&enable&id=Night',
    'GET /login.html?logout',
    'GET /profiles.html?profile_name=Night&delete=Delete',
    'POST /api/v1/?callback',
    'POST /api/v1/?callback',
    'POST /profiles.html',
    'POST /profiles.html',
].sort();

// A page of another origin (127.0.0.1, another port: the same site to the browser, so it sends
// the SameSite=Lax session cookie along). Every request is answered before
// window.attacksSettled reaches ATTACKS.length.
function attackerPage(target, doorId) {
    const quoted = (text) => text.replaceAll('&', '&amp;').replaceAll('"', '&quot;');
    // A text/plain form sends "name=value": the callback's JSON with the "=" inside a string.
    const jsonHead = `${CALLBACK_BODY.slice(0, -1)},"pad":"`;
    const jsonTail = '"}';
    return `<!doctype html>
<title>Prize draw</title>
<form method="post" enctype="text/plain" target="sink-callback" action="${quoted(target('/api/v1/?callback'))}">
  <input type="hidden" name="${quoted(jsonHead)}" value="${quoted(jsonTail)}">
</form>
<form method="post" target="sink-save" action="${quoted(target('/profiles.html'))}">
  <input type="hidden" name="profile_name" value="Night">
  <input type="hidden" name="profile_name_old" value="Night">
  <input type="hidden" name="rule_include" value="${quoted(doorId)}">
</form>
<form method="post" target="sink-delete" action="${quoted(target('/profiles.html'))}">
  <input type="hidden" name="delete" value="Night">
</form>
<script>
window.attacksSettled = 0;
const settled = () => { window.attacksSettled += 1; };
for (const form of document.forms) {
    const frame = document.createElement('iframe');
    frame.name = form.target;
    document.body.append(frame);
    // The first load is the empty document; the answer's is of another origin.
    frame.addEventListener('load', () => { if (!frame.contentDocument) settled(); });
    form.submit();
}
fetch(${JSON.stringify(target('/api/v1/?callback'))}, {
    method: 'POST', mode: 'no-cors', body: ${JSON.stringify(CALLBACK_BODY)},
}).then(settled, settled);
for (const link of ${JSON.stringify(
        [
            '/api/v1/?eventrules&enable&id=Night',
            '/api/v1/?eventrules&create&id=Night',
            '/profiles.html?profile_name=Night&delete=Delete',
            '/login.html?logout',
        ].map(target),
    )}) {
    const image = new Image();
    image.onload = image.onerror = settled;
    image.src = link;
}
</script>`;
}

// What the page of a DNS rebinding attack asks of the program, once its name points to
// 127.0.0.1: same-origin requests, so the browser sends them as the program's own pages send
// theirs (without the session cookie, which belongs to 127.0.0.1), and the page reads the answers.
const REBINDING_ATTACKS = [
    'GET /api/v1/?timer&counter=600&ruleId=Night',
    'GET /servers.html',
    'POST /api/v1/?callback',
    'POST /status.html',
].sort();

function rebindingPage() {
    return `<!doctype html>
<title>Prize draw</title>
<script>
window.results = [];
const attempt = async (name, target, init) => {
    try {
        const response = await fetch(target, init);
        window.results.push({ name, status: response.status, body: await response.text() });
    } catch (error) {
        window.results.push({ name, error: String(error) });
    }
};
window.attacksDone = Promise.all([
    attempt('apply Night', '/api/v1/?callback', { method: 'POST', body: ${JSON.stringify(CALLBACK_BODY)} }),
    attempt('queue a timer entry', '/api/v1/?timer&counter=600&ruleId=Night'),
    attempt('point the program at another account', '/status.html', {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: 'nxport=1&nxadminuser=mallory&nxpassword=stolen',
    }),
    attempt('read the server list', '/servers.html'),
]);
</script>`;
}

// The attacker's web server at REBINDING_NAME:<its port>: it answers the first request with the
// attack page, then its name "points to" the program: every later request goes to the program's
// port byte for byte, its Host still naming the attacker's site.
async function startRebindingServer(programPort) {
    const page = rebindingPage();
    const sockets = new Set();
    let rebound = false;
    const server = net.createServer((socket) => {
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
        socket.on('error', () => {});
        socket.once('data', (chunk) => {
            if (!rebound) {
                rebound = true;
                socket.end(
                    'HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n' +
                        `Content-Length: ${Buffer.byteLength(page)}\r\nConnection: close\r\n\r\n${page}`,
                );
                return;
            }
            const upstream = net.connect(programPort, '127.0.0.1', () => {
                upstream.write(chunk);
                socket.pipe(upstream).pipe(socket);
            });
            sockets.add(upstream);
            upstream.on('close', () => {
                sockets.delete(upstream);
                socket.destroy();
            });
            upstream.on('error', () => socket.destroy());
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://${REBINDING_NAME}:${server.address().port}/`,
        host: `${REBINDING_NAME}:${server.address().port}`,
        async close() {
            for (const socket of sockets) socket.destroy();
            await new Promise((resolve) => server.close(resolve));
        },
    };
}

// The program's records of requests refused for their Host so far, as "METHOD target" with the
// Host they named.
function hostRefusals(output) {
    const record =
        /msg="Request for another host refused" reason=(?:"(?:[^"\\]|\\.)*"|\S+) host=("(?:[^"\\]|\\.)*"|\S+) method=(\S+) requestURI=("(?:[^"\\]|\\.)*"|\S+)/g;
    const text = (value) => (value.startsWith('"') ? JSON.parse(value) : value);
    return [...output.matchAll(record)].map(([, host, method, uri]) => ({
        host: text(host),
        request: `${method} ${text(uri)}`,
    }));
}

// The program's refusal records so far, as "METHOD target".
function refusals(output) {
    const record = /msg="Cross-site request refused" method=(\S+) requestURI=("(?:[^"\\]|\\.)*"|\S+)/g;
    return [...output.matchAll(record)].map(
        ([, method, uri]) => `${method} ${uri.startsWith('"') ? JSON.parse(uri) : uri}`,
    );
}

describe('requests from another site', { timeout: 60000 }, () => {
    let system;
    let browser;
    let attacker;
    const ids = {};

    before(async () => {
        system = await startSystem('cross-site', { version: '6.2.0' });
        browser = await launchBrowser();
        // Door is off in the VMS and Light on; Night switches both.
        for (const [key, comment, enabled] of [
            ['door', 'Night door contact', false],
            ['light', 'Night yard light', true],
        ]) {
            const rule = { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
            ids[key] = (await system.control('POST', '/control/rules', rule)).id;
        }
        attacker = await serveForeignPage(attackerPage(system.url, ids.door));
    });

    after(async () => {
        await attacker?.close();
        await browser?.close();
        await system?.stop();
    });

    // A fresh context, logged in as the administrator; confirmations are accepted.
    const withPage = (body) => withAdministratorPage(browser, system, body);

    const form = (page) => page.locator('form#profile_form, form[name="profile_form"]');

    // The rules' states in the VMS, by key.
    async function vmsStates() {
        const byId = Object.fromEntries((await system.control('GET', '/control/rules')).map((rule) => [rule.id, rule]));
        return { door: byId[ids.door]?.enabled, light: byId[ids.light]?.enabled };
    }

    // Night's members as its edit page shows them.
    async function nightMembers(page) {
        await page.goto(system.url('/profiles.html?edit&name=Night'));
        const members = {};
        for (const key of ['door', 'light']) {
            const checked = (name) => form(page).locator(`input[name="${name}"][value="${ids[key]}"]`).isChecked();
            members[key] = { included: await checked('rule_include'), on: await checked('rule_enable') };
        }
        return members;
    }
    const NIGHT = { door: { included: true, on: true }, light: { included: true, on: false } };


    it('the administrator creates Night with Door on and Light off', async () => {
        await withPage(async (page) => {
            await page.goto(system.url('/profiles.html?new'));
            await form(page).locator('[name="profile_name"]').fill('Night');
            for (const key of ['door', 'light']) {
                await form(page).locator(`input[name="rule_include"][value="${ids[key]}"]`).check();
            }
            await form(page).locator(`input[name="rule_enable"][value="${ids.door}"]`).check();
            await form(page).locator(`input[name="rule_enable"][value="${ids.light}"]`).uncheck();
            await Promise.all([
                page.waitForEvent('load'),
                form(page).locator('button[type="submit"]', { hasText: /^\s*Save\s*$/ }).click(),
            ]);
            assert.deepEqual(await nightMembers(page), NIGHT);
        });
    });

    it("another site's page cannot apply, change or delete Night with the administrator's session", async () => {
        await withPage(async (page) => {
            const rulesBefore = await system.control('GET', '/control/rules');
            await system.control('DELETE', '/control/requests');

            await page.goto(attacker.url);
            await page.waitForFunction((count) => window.attacksSettled === count, ATTACKS.length, { timeout: 10000 });

            const writes = (await system.control('GET', '/control/requests')).filter(
                (r) => !r.internal && r.method !== 'GET' && /rules/i.test(r.target),
            );
            assert.deepEqual(writes, [], 'the VMS was asked to change rules');
            assert.deepEqual(await system.control('GET', '/control/rules'), rulesBefore);
            // Still logged in: the edit page shows Night's members.
            assert.deepEqual(await nightMembers(page), NIGHT);
            // The log is read from a pipe; its records may trail the answers a little.
            const refused = await until(`${ATTACKS.length} refusals in the log`, () => {
                const seen = refusals(system.program.child.output);
                return seen.length >= ATTACKS.length ? seen : null;
            }, 3000).catch(() => refusals(system.program.child.output));
            assert.deepEqual(refused.sort(), ATTACKS);
        });
    });

    it('a page whose name was re-pointed to 127.0.0.1 is refused and changes nothing', async () => {
        const settings = () =>
            programSql(
                system,
                "SELECT key || '=' || value FROM settings WHERE key IN ('NxPort', 'Username', 'Password', 'AllowedHosts') ORDER BY key",
            );
        const settingsBefore = settings();
        const rulesBefore = await system.control('GET', '/control/rules');
        const nxStatus = programSql(system, "SELECT value FROM settings WHERE key = 'nxstatus'");
        // As after a VMS outage: the status page then takes a new VMS account from any visitor on
        // this machine, the one way to repair an installation nobody can log in to.
        programSql(system, "UPDATE settings SET value = 'Not Connected' WHERE key = 'nxstatus'");
        const attacker = await startRebindingServer(system.program.port);
        try {
            await system.control('DELETE', '/control/requests');
            const mark = system.program.child.output.length;
            await withCheckedPage(browser, system, async (page) => {
                await page.goto(attacker.url);
                const results = await page.evaluate(() => window.attacksDone.then(() => window.results));
                assert.equal(results.length, REBINDING_ATTACKS.length);
                for (const result of results) {
                    assert.equal(result.status, 400, `${result.name}: ${JSON.stringify(result)}`);
                    assert.equal(result.body, 'Bad Request: unknown host name', result.name);
                }
            });
            const refused = await until(`${REBINDING_ATTACKS.length} host refusals in the log`, () => {
                const seen = hostRefusals(system.program.child.output.slice(mark)).filter(
                    (r) => r.request !== 'GET /favicon.ico',
                );
                return seen.length >= REBINDING_ATTACKS.length ? seen : null;
            }, 3000).catch(() => hostRefusals(system.program.child.output.slice(mark)));
            assert.deepEqual(refused.map((r) => r.request).sort(), REBINDING_ATTACKS);
            assert.deepEqual([...new Set(refused.map((r) => r.host))], [attacker.host]);
        } finally {
            await attacker.close();
            programSql(system, `UPDATE settings SET value = '${nxStatus}' WHERE key = 'nxstatus'`);
        }

        // Night was not applied, no timer entry waits, the VMS account is the one it was.
        const writes = (await system.control('GET', '/control/requests')).filter((r) => !r.internal && r.method !== 'GET');
        assert.deepEqual(writes, [], 'the VMS was asked to change something');
        assert.deepEqual(await system.control('GET', '/control/rules'), rulesBefore);
        assert.equal(settings(), settingsBefore);
        await withPage(async (page) => {
            await page.goto(system.url('/timer-status.html'));
            assert.match(await page.locator('.badge', { hasText: 'Queued Events' }).textContent(), /Queued Events: 0/);
            assert.deepEqual(await nightMembers(page), NIGHT);
        });
    });

    it("the program's own Apply link and delete button still work", async () => {
        await withPage(async (page) => {
            assert.deepEqual(await vmsStates(), { door: false, light: true });
            await page.goto(system.url('/profiles.html'));
            // The link applies the group, then leads back to the list.
            await Promise.all([
                page.waitForEvent('load'),
                page.locator('a[href="/api/v1/?eventrules&enable&id=Night"]').click(),
            ]);
            assert.match(page.url(), /\/profiles\.html$/);
            await until('Night applied in the VMS', async () => {
                const states = await vmsStates();
                return states.door === true && states.light === false;
            });

            await page.goto(system.url('/profiles.html?edit&name=Night'));
            await Promise.all([
                page.waitForEvent('load'),
                page.locator('button[name="delete"][value="Delete"]').click(),
            ]);
            assert.match(page.url(), /\/profiles\.html$/);
            assert.equal(await page.getByText('Night', { exact: true }).count(), 0, 'Night is still listed');
        });
    });
});
