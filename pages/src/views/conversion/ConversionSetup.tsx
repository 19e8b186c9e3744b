// Setting up a conversion: the connection, the context's permission, the material, the answers
// for further contexts and what will be sent; then the start. Only the reply to the latest
// preview is shown, and the start waits while a newer preview is on its way, so what the user
// consents to is what is sent.
import { useEffect, useMemo, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { aiSettingsStore, readRememberedConnection, rememberConnection, type AiSetting, type AiSettingsView, type ConnectionView } from "../contextAi";
import { isLiveSourceContext, sourceContextLabel, type SourceContextRow } from "../notebookPanel";
import { describeReach } from "../settings";
import { ContextQuestionItem } from "./ContextQuestionItem";
import { kNoConnection } from "./conversionTexts";
import type { GenerationView } from "./generationView";
import { MaterialChooser, type Titled } from "./MaterialChooser";
import type { ContextAnswer, ConversionOptions, ConversionPreview } from "./previewTypes";
import { allowsConnection, firstConnection, isConnectionReady, shownAnswer } from "./setupRules";
import { PermissionBox, UpdateTargetSummary } from "./SetupParts";
import { WhatIsSent } from "./WhatIsSent";

export interface ConversionSetupProps {
  contextId: string | null;
  notebookId: string | null;
  onStarted(view: GenerationView): void;
}

interface ListedContext {
  id: string;
  title: string;
  archived?: boolean;
}

const without = (list: readonly string[], id: string) => list.filter((x) => x !== id);
const toggled = (list: readonly string[], id: string, on: boolean) => (on ? [...without(list, id), id] : without(list, id));

export function ConversionSetup({ contextId: requested, notebookId, onStarted }: ConversionSetupProps) {
  const updates = notebookId !== null;
  const [connections, setConnections] = useState<ConnectionView[] | null>(null);
  const [connectionId, setConnectionId] = useState("");
  const [contextId, setContextId] = useState(updates ? "" : (requested ?? ""));
  const [sources, setSources] = useState<SourceContextRow[] | null>(updates ? null : []);
  const [setting, setSetting] = useState<AiSetting | null>(null);
  const [answers, setAnswers] = useState<Record<string, ContextAnswer>>({});
  const [excluded, setExcluded] = useState<string[]>([]);
  const [extra, setExtra] = useState<string[]>([]);
  const [branches, setBranches] = useState<string[]>([]);
  const [inputs, setInputs] = useState<string[]>([]);
  const [contexts, setContexts] = useState<ListedContext[]>([]);
  const [notebooks, setNotebooks] = useState<Titled[]>([]);
  const [preview, setPreview] = useState<ConversionPreview | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirmLocal, setConfirmLocal] = useState(false);

  useEffect(() => {
    CommandClient.ai.settings().then(
      (reply) => {
        const view = reply as AiSettingsView;
        aiSettingsStore.getState().setAiSettings(view);
        setConnections(view.connections);
        setConnectionId(firstConnection(view.connections, readRememberedConnection()));
      },
      (error: unknown) => setProblem(errorText(error)),
    );
    CommandClient.context.list({}).then((r) => setContexts(r as ListedContext[]), () => {});
    CommandClient.exploration.list("", null).then((r) => setNotebooks(r as Titled[]), () => {});
  }, []);

  useEffect(() => {
    if (notebookId === null) return;
    CommandClient.exploration.sourceContexts(notebookId).then(
      (reply) => {
        const rows = reply as SourceContextRow[];
        const usable = rows.filter(isLiveSourceContext).map((r) => r.context_id);
        const from = requested !== null && usable.includes(requested) ? requested : (usable[0] ?? "");
        setSources(rows);
        setContextId(from);
        setExtra(usable.filter((id) => id !== from));
      },
      (error: unknown) => {
        setSources([]);
        setProblem(errorText(error));
      },
    );
  }, [notebookId, requested]);

  useEffect(() => {
    setSetting(null);
    if (contextId === "") return;
    let live = true;
    CommandClient.ai.setting(contextId).then(
      (reply) => live && setSetting(reply as AiSetting),
      (error: unknown) => live && setProblem(errorText(error)),
    );
    return () => {
      live = false;
    };
  }, [contextId]);

  const connection = connections?.find((c) => c.id === connectionId && isConnectionReady(c)) ?? null;
  const allowed = setting !== null && connection !== null && allowsConnection(setting, connection);
  const options: ConversionOptions = useMemo(
    () => ({
      context_id: contextId,
      answers: Object.entries(answers).map(([context_id, answer]) => ({ context_id, answer })),
      excluded_notebooks: excluded,
      notebook_id: notebookId,
      extra_contexts: extra,
      branches,
      input_notebooks: inputs,
    }),
    [contextId, answers, excluded, notebookId, extra, branches, inputs],
  );

  // Each ask is numbered; a reply to any but the latest is dropped.
  const latest = useRef(0);
  useEffect(() => {
    const n = ++latest.current;
    if (!allowed || connection === null || contextId === "") {
      setPreview(null);
      setPreviewing(false);
      return;
    }
    setProblem(null);
    setPreviewing(true);
    CommandClient.conversion.preview(options, connection.id).then(
      (reply) => {
        if (n !== latest.current) return;
        setPreview(reply as ConversionPreview);
        setPreviewing(false);
      },
      (error: unknown) => {
        if (n !== latest.current) return;
        setPreview(null);
        setPreviewing(false);
        setProblem(errorText(error));
      },
    );
  }, [options, connection, contextId, allowed]);

  if (connections !== null && !connections.some(isConnectionReady))
    return (
      <div className="flex flex-col items-start gap-2 text-[13px]" data-convert-setup="" data-convert-no-connection="">
        <p>{kNoConnection}</p>
        <Button size="sm" variant="default" onClick={() => uiStore.getState().openDialog({ type: "settings", section: null })}>
          Open Settings
        </Button>
      </div>
    );

  const titleOf = (id: string) =>
    contexts.find((c) => c.id === id)?.title || sources?.find((s) => s.context_id === id)?.title || "";
  const notebookTitle = (id: string) => notebooks.find((n) => n.id === id)?.title || "A notebook";
  const branchContextTitle = (id: string) => (preview && id === preview.context_id && preview.context_title) || titleOf(id) || "A context";
  const open = contexts.filter((c) => c.archived !== true);

  const allow = async () => {
    if (!connection || !setting) return;
    setBusy(true);
    try {
      if (!setting.enabled) setSetting((await CommandClient.ai.setEnabled(contextId, true)) as AiSetting);
      await CommandClient.ai.allow(contextId, connection.id, confirmLocal);
      const now = (await CommandClient.ai.setting(contextId)) as AiSetting;
      setSetting(now);
      aiSettingsStore.getState().putContextAiSetting(now);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const start = async () => {
    if (!connection) return;
    setBusy(true);
    rememberConnection(connection.id);
    try {
      onStarted((await CommandClient.conversion.start(options, connection.id)) as GenerationView);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const unanswered = preview?.questions.filter((q) => shownAnswer(q, answers) === null).length ?? 0;
  const canStart = preview !== null && preview.ready && unanswered === 0 && !busy && !previewing;
  const unusable = sources?.filter((s) => !isLiveSourceContext(s)) ?? [];
  const usableCount = (sources?.length ?? 0) - unusable.length;
  const chooseFrom = (id: string) => {
    setContextId(id);
    setExtra((list) => without(list, id));
    setBranches([]);
  };
  const branchContext = (id: string) => preview?.branches.find((b) => b.id === id)?.context_id;

  return (
    <div className="flex flex-col gap-3 text-[13px]" data-convert-setup="">
      <label className="flex flex-col gap-1 font-medium">
        Connection
        <select
          className="rounded-md border border-input bg-surface px-2 py-1.5 font-normal"
          value={connectionId}
          onChange={(e) => setConnectionId(e.target.value)}
          data-convert-connection=""
        >
          {(connections ?? []).filter(isConnectionReady).map((c) => (
            <option key={c.id} value={c.id}>
              {c.name} · {c.model}
            </option>
          ))}
        </select>
      </label>
      {connection?.reach && (
        <p className="-mt-2 text-[12px] text-muted-foreground">
          {describeReach(connection.reach, connection.endpoint)} {connection.endpoint}
        </p>
      )}
      {updates && sources !== null && (
        <section className="flex flex-col gap-1 text-[12.5px]" data-convert-update-from="">
          <span className="font-medium">Update from</span>
          {usableCount === 0 && (
            <p>
              {sources.length === 0 ? "No context feeds this notebook yet." : "No context that feeds this notebook can be used now."} Choose the
              context to update it from; it becomes one of its sources once you approve.
            </p>
          )}
          <select className="rounded-md border border-input bg-surface px-2 py-1.5" value={contextId} onChange={(e) => chooseFrom(e.target.value)}>
            {contextId === "" && <option value="">Choose a context…</option>}
            {open.map((c) => (
              <option key={c.id} value={c.id}>
                {c.title}
              </option>
            ))}
          </select>
          {unusable.length > 0 && (
            <p className="text-muted-foreground">
              Also feeds it, not used now: {unusable.map(sourceContextLabel).join(", ")}. Restore a context to use it again.
            </p>
          )}
        </section>
      )}
      {setting !== null && connection !== null && !allowed && (
        <PermissionBox
          connection={connection}
          aiOn={setting.enabled}
          title={titleOf(contextId)}
          updates={updates}
          busy={busy}
          confirmed={confirmLocal}
          onConfirm={setConfirmLocal}
          onAllow={() => void allow()}
        />
      )}
      {problem && (
        <p role="alert" className="text-[12.5px] text-danger" data-convert-problem="">
          {problem}
        </p>
      )}
      {preview && (
        <>
          {updates && preview.target && <UpdateTargetSummary target={preview.target} changedSince={preview.changed_since} />}
          <MaterialChooser
            branches={preview.branches}
            chosenBranches={branches}
            extraContexts={extra}
            inputNotebooks={inputs}
            startsOpen={branches.length > 0 || (!updates && (extra.length > 0 || inputs.length > 0))}
            contextTitle={branchContextTitle}
            notebookTitle={notebookTitle}
            contextChoices={open.filter((c) => c.id !== contextId && !extra.includes(c.id))}
            notebookChoices={notebooks
              .filter((n) => n.id !== notebookId && !inputs.includes(n.id))
              .map((n) => ({ id: n.id, title: n.title || "Untitled notebook" }))}
            onBranch={(id, on) => setBranches((list) => toggled(list, id, on))}
            onExtraContext={(id, on) => {
              setExtra((list) => toggled(list, id, on));
              if (!on) setBranches((list) => list.filter((b) => branchContext(b) !== id));
            }}
            onInputNotebook={(id, on) => setInputs((list) => toggled(list, id, on))}
          />
          {preview.questions.length > 0 && (
            <section className="flex flex-col gap-1.5" data-convert-questions="">
              <h3 className="text-[13px] font-semibold">Other contexts</h3>
              <p className="text-[12.5px] text-muted-foreground">
                The own AI setting of these contexts does not allow this connection. Your answer counts for this {updates ? "update" : "conversion"} only
                and changes nothing about the context.
              </p>
              {preview.questions.map((q) => (
                <ContextQuestionItem
                  key={q.context_id}
                  question={q}
                  endpoint={preview.endpoint}
                  answer={shownAnswer(q, answers)}
                  onAnswer={(answer) => setAnswers((all) => ({ ...all, [q.context_id]: answer }))}
                />
              ))}
            </section>
          )}
          <WhatIsSent preview={preview} excluded={excluded} onExclude={(id, out) => setExcluded((list) => toggled(list, id, out))} />
          <div className="flex items-center justify-end gap-2 border-t border-border pt-3">
            {unanswered > 0 ? (
              <span className="mr-auto text-[12.5px] text-muted-foreground">Answer each question above first.</span>
            ) : (
              !preview.ready && (
                <span className="mr-auto text-[12.5px] text-muted-foreground">There is nothing to {updates ? "update from" : "convert"} yet.</span>
              )
            )}
            <Button size="sm" variant="default" disabled={!canStart} onClick={() => void start()} data-convert-start="">
              {updates ? "Propose changes" : "Convert"}
            </Button>
          </div>
        </>
      )}
    </div>
  );
}
